// Pages 121-124, "Parameters" of the project page set: the reference data of the current project
// (its AdminVars object) in grids. The substrate databases (manure and co-substrates) with their
// "Delete", "Add" and "Sort" buttons and their name checks; the administration variables and the
// components database as property grids; the electric connection database as a table. Every edit
// recalculates the project (AdminVars is one of its input groups). A figure outside its plausible
// range carries a mark in its cell. The pages are rebuilt on every visit and hold nothing but their
// project.
#pragma once

#include "navcontrol.h"
#include "page_checks.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QPushButton;

namespace fmx {

class TDataObj;
class TDataObjLink;
class TDataObjList;
class TExtStringGrid;
class TProject;

class TfrmAdmPage : public TNPage {
    Q_OBJECT
public:
    void formShow(TPageDescr* sender) override;
    void initAfterLanguageSwitch() override;

    // The project the page shows when it has no page-set controller (tests).
    void setProject(TProject* project) { fProject = project; }
    TProject* project() const;
    TDataObjLink* dolAdminVars() const { return fDolAdminVars; }
    const std::vector<TExtStringGrid*>& grids() const { return fGrids; }

protected:
    TfrmAdmPage();
    // A grid of the page, bound to path on dolAdminVars.
    TExtStringGrid* makeGrid(const char* name, QWidget* parent, const QString& path);
    // Fills the grids from the bound AdminVars.
    virtual void fillGrids() = 0;
    // Marks the cells whose figures lie outside their plausible ranges (again after each calculation).
    void markFindings();

    TDataObjLink* fDolAdminVars;
    std::vector<TExtStringGrid*> fGrids;

private:
    TProject* fProject = nullptr;
    TCalcWatcher fWatcher;
};

// Page 121: the two substrate databases.
class TfrmAdmSubstrate : public TfrmAdmPage {
    Q_OBJECT
public:
    TfrmAdmSubstrate();

    // One database: its grid, buttons and data.
    struct TSide {
        TExtStringGrid* fGrid = nullptr;
        QPushButton* fDelete = nullptr;
        QPushButton* fAdd = nullptr;
        QPushButton* fSort = nullptr;
        int32_t fListDef = 0;
        int32_t fObjDef = 0;
        int32_t fTypeDef = 0;
        int32_t fRefListDef = 0; // the biomass input's list that refers to the database
        int32_t fRefValueDef = 0;
        QString fRefusal;
    };
    const TSide& manure() const { return fSides[0]; }
    const TSide& cosub() const { return fSides[1]; }

    void deleteSubstrate(int side);
    void addSubstrate(int side);
    void sortSubstrates(int side);
    // True (after its message) when a name is blank or two names are equal, case-insensitively.
    bool checkForEmptyAndDoubleNames(int side);

protected:
    void fillGrids() override;

private:
    TDataObjList* list(int side) const;
    void fillSide(int side);
    // The cell handler of a substrate grid: a name cell may be left only with a name of its own.
    void nameCellChanging(int side, int oldCol, int oldRow, bool& allow);

    TSide fSides[2];
};

// Numbers stand right-aligned in the data cells of a grid, so that their digits line up.
void alignNumbers(TExtStringGrid* grid);

// Compare functions of the two substrate databases: by type, then by name, case-insensitively.
int SortAdminSubstrateManureList(TDataObj* a, TDataObj* b);
int SortAdminSubstrateCosubList(TDataObj* a, TDataObj* b);

// Page 122: the administration variables.
class TfrmAdmVars : public TfrmAdmPage {
    Q_OBJECT
public:
    TfrmAdmVars();

protected:
    void fillGrids() override;
};

// Page 123: the electric connection database.
class TfrmAdmElecConn : public TfrmAdmPage {
    Q_OBJECT
public:
    TfrmAdmElecConn();

protected:
    void fillGrids() override;
};

// Page 124: the components database.
class TfrmAdmComp : public TfrmAdmPage {
    Q_OBJECT
public:
    TfrmAdmComp();

protected:
    void fillGrids() override;
};

} // namespace fmx

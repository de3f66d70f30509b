// Pages 1002-1008 of the subsidy page set: the parameters of one country's subsidy scheme in the
// rules being edited. Each page binds the country's object and, inside it, the country's apply
// object with the six "apply" check boxes. The German page adds the tariff table (bands A-D), the
// Dutch page its list of heat-use bands (one row per entry) and the Flemish page its list of yearly
// correction factors (one column per entry). The pages are kept when left.
#pragma once

#include "navcontrol.h"

#include "project_schema.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QLabel;

namespace fmx {

class TBuiltPage;
class TDataObj;
class TDataObjLink;
class TExtStringGrid;
class TProjectSubsidy;

class TfrmSubsidyCountry : public TNPage {
    Q_OBJECT
public:
    void formShow(TPageDescr* sender) override;
    void initAfterLanguageSwitch() override;

    // The rules the page shows when it has no page-set controller (tests).
    void setRules(TProjectSubsidy* rules) { fRules = rules; }
    TProjectSubsidy* rules() const;
    TBuiltPage* built() const { return fBuilt; }
    // The country's object in the rules shown (none before the first show).
    TDataObj* countryObj() const;

protected:
    // name: the form's object name; fields: the country object's own values (XML names).
    TfrmSubsidyCountry(const char* name, int32_t countryDef, int32_t applyDef, TSchemaGroup group,
                       const std::vector<const char*>& fields);
    // Called after the country object is bound and before the apply object is.
    virtual void afterBind() {}
    virtual void retranslateOwn() {}
    void setTitles();

    TBuiltPage* fBuilt = nullptr;

private:
    // The source's address as a link with its title (or the note that the rules are undated).
    void updateSourceLink();
    // The rule file shown and its dates, at the top of the page.
    void updateRulesFile();

    TProjectSubsidy* fRules = nullptr;
    QLabel* fSourceLink = nullptr;
    QLabel* fRulesFile = nullptr;
    int32_t fCountryDef;
    int32_t fApplyDef;
};

// A subsidy page with one list grid: filled on every show, after a language switch and whenever an
// entry is added to or removed from the list.
class TfrmSubsidyListCountry : public TfrmSubsidyCountry {
    Q_OBJECT
public:
    TExtStringGrid* grid() const { return fGrid; }
    // Fills the grid from the list again, keeping the current cell where it still exists.
    void fillGrid();

protected:
    TfrmSubsidyListCountry(const char* name, int32_t countryDef, int32_t applyDef, TSchemaGroup group,
                           const std::vector<const char*>& fields, const char* gridName, const char* listXml,
                           bool horizontal);
    void afterBind() override;
    void retranslateOwn() override;

private:
    TExtStringGrid* fGrid = nullptr;
    QString fListXml;
    bool fHorizontal;
    bool fRefillQueued = false;
};

class TfrmSubsidyGermany : public TfrmSubsidyCountry {
    Q_OBJECT
public:
    TfrmSubsidyGermany();

protected:
    void retranslateOwn() override;
    // The bonuses of the 2009 rules (the table's bonus columns, the gas upgrading and CHP bonuses) are
    // shown only for rules that pay one: rules without any ask nothing about them.
    void afterBind() override;

private:
    std::vector<QLabel*> fColumnTitles; // the tariff table's column titles, in column order
};

class TfrmSubsidyNetherlands : public TfrmSubsidyListCountry {
    Q_OBJECT
public:
    TfrmSubsidyNetherlands();
};

class TfrmSubsidyFlanders : public TfrmSubsidyListCountry {
    Q_OBJECT
public:
    TfrmSubsidyFlanders();
};

class TfrmSubsidyWallons : public TfrmSubsidyCountry {
    Q_OBJECT
public:
    TfrmSubsidyWallons();
};

class TfrmSubsidyPoland : public TfrmSubsidyCountry {
    Q_OBJECT
public:
    TfrmSubsidyPoland();
};

class TfrmSubsidyItaly : public TfrmSubsidyCountry {
    Q_OBJECT
public:
    TfrmSubsidyItaly();
};

class TfrmSubsidyEstonia : public TfrmSubsidyCountry {
    Q_OBJECT
public:
    TfrmSubsidyEstonia();
};

} // namespace fmx

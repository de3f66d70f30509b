// The biomass input page (31): the manure and co-substrate rows in two grids with "Add", "Delete" and
// "Sort", the digester settings and the main results of the biomass balance.
#pragma once

#include "page_declared.h"

class QLabel;
class QPushButton;

namespace fmx {

class TDataObjList;
class TExtStringGrid;

class TfrmBiomassIn : public TDeclaredPage {
    Q_OBJECT
public:
    TfrmBiomassIn();

    // The two lists: 0 manure, 1 co-substrates.
    TExtStringGrid* grid(int list) const { return fGrids[list].grid; }
    QPushButton* addButton(int list) const { return fGrids[list].add; }
    QPushButton* deleteButton(int list) const { return fGrids[list].del; }
    QPushButton* sortButton(int list) const { return fGrids[list].sort; }

    void updateDisplay() override;
    void add(int list);
    void deleteCurrent(int list);
    void sort(int list);
    // The rule of the grids' cells: the substrate choice, or any cell of a row with a substrate.
    bool cellEditable(int list, int col, int row) const;

private:
    struct TGridPart {
        TExtStringGrid* grid = nullptr;
        QPushButton* add = nullptr;
        QPushButton* del = nullptr;
        QPushButton* sort = nullptr;
        QLabel* empty = nullptr; // says in words that the list has no rows yet
    };
    TDataObjList* list(int list) const;
    void fill(int list);
    void updateButtons(int list);
    TGridPart fGrids[2];
};

// Sorts substrate rows: rows without a chosen substrate last, then by the substrate's type, its name
// and the rows' load order, each compared case-insensitively as text.
void sortSubstrateRows(TDataObjList* list, bool manure);

} // namespace fmx

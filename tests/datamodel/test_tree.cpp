/*
 * Tests the data-model tree through the DataModelTest fixture: load orders, moving, ID assignment,
 * navigation by definition and by path, references, deletion, sorting, searching, index
 * constraints, rights, on-demand placeholders and global data. Each test starts from makeRoot,
 * which builds a root whose items list holds objects with the given names; item(i) is the object
 * at index i of that list. assertionMessage runs a lambda and returns the assertion text it
 * raised, so programming errors can be checked without ending the run. dmObjectManagerHooks
 * replaces object-manager behaviour such as rights, loading, ID claims and global data, and
 * TRecordingLink counts the triggers a linked node sends.
 */
#include "dm_fixture.h"

using namespace fmx;
using namespace fmxtest;

using Tree = DataModelTest;

// New objects get a load order 100 above the last one: after the first is set to 250, the appended
// object gets 350.
TEST_F(Tree, NewObjectsGetLoadOrdersAfterTheLastOne) {
    makeRoot({QStringLiteral("a")});
    TDataObjList* l = root->items();
    EXPECT_EQ(item(0)->loadOrder(), 100);
    item(0)->setLoadOrderNoStateChange(250);
    TDataObj* b = l->cAddObj(-1);
    EXPECT_EQ(b->loadOrder(), 350);
    EXPECT_EQ(b->indexInParentList(), 1);
    EXPECT_EQ(b->prevObj(), item(0));
    EXPECT_EQ(b->nextObj(), nullptr);
    // cAddObj returns nullptr rather than throwing when the definition ID is not declared for the
    // list.
    EXPECT_EQ(l->cAddObj(S.defRoot + 1000), nullptr); // undeclared definition
}

// verifyLoadOrder repairs non-ascending load orders from the given index and marks only the
// objects it rewrote as changed.
TEST_F(Tree, VerifyLoadOrderRepairsFromPosition) {
    makeRoot({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    const int32_t given[] = {100, 100, 105};
    for (int i = 0; i < 3; ++i)
        item(i)->setLoadOrderNoStateChange(given[i]);
    root->items()->verifyLoadOrder(0);
    EXPECT_EQ(item(0)->loadOrder(), 100);
    // The tie at 100 is repaired: item 1 becomes 140 and item 2 becomes 240, which is 100 above
    // it.
    EXPECT_EQ(item(1)->loadOrder(), 140);
    EXPECT_EQ(item(2)->loadOrder(), 240);
    EXPECT_TRUE(item(1)->loadOrderChanged());
    EXPECT_TRUE(item(1)->isChanged());
    EXPECT_FALSE(item(0)->isChanged());
    // A wide gap is halved.
    item(1)->setLoadOrderNoStateChange(50);
    root->items()->verifyLoadOrder(1);
    // Item 1 sits between 100 and 240, so it is placed at their midpoint: (100 + 240) / 2 = 170.
    EXPECT_EQ(item(1)->loadOrder(), 170);
}

TEST_F(Tree, MovingObjects) {
    makeRoot({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    TDataObjList* l = root->items();
    TRecordingLink link;
    link.setLinkedObj(l);
    TDataObj* a = item(0);
    // Moving an object before its own position or before its successor leaves the order as it is,
    // so no trgObjMoved is sent and the list stays unchanged.
    l->moveObjBeforePos(a, 0);
    l->moveObjBeforePos(a, 1);
    EXPECT_EQ(link.count(trgObjMoved), 0);
    EXPECT_FALSE(l->isChanged());
    // Position 3 is past the end of a three-item list, so a goes last and the order becomes b, c,
    // a.
    l->moveObjBeforePos(a, 3);
    EXPECT_EQ(l->indexInList(a), 2);
    EXPECT_EQ(link.count(trgObjMoved), 1);
    // The recorded hit carries the moved object as its second element.
    EXPECT_EQ(link.hits.back().second, a);
    EXPECT_TRUE(l->isChanged());
    for (int i = 1; i < 3; ++i)
        EXPECT_GT(item(i)->loadOrder(), item(i - 1)->loadOrder());
    // After the move, index 1 holds c; moving it up swaps it with b and keeps load orders
    // ascending.
    TDataObj* c = item(1);
    l->moveObjUp(c);
    EXPECT_EQ(item(0), c);
    EXPECT_LT(item(0)->loadOrder(), item(1)->loadOrder());
    l->moveObjUp(c); // already first
    EXPECT_EQ(item(0), c);
    // Moving the last object down is a no-op and must not assert.
    l->moveObjDown(item(2)); // already last
    std::unique_ptr<TDataObj> stranger =
        dmData->FindDataObjDefWithID(S.defItem)->CreateRootDataObj(false, true);
    // An object that is not in the list cannot be moved and raises an assertion.
    EXPECT_FALSE(assertionMessage([&] { l->moveObjUp(stranger.get()); }).isEmpty());
}

// Local IDs are lazy: rawID stays 0 until ID() is called, then the next value is drawn from the
// root's counter.
TEST_F(Tree, IDsAreAssignedOnFirstRequest) {
    makeRoot({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(item(0)->rawID(), 0);
    const int32_t first = item(0)->ID();
    // The comparison is unsigned, so local IDs lie in the range above 0x7FFF0000.
    EXPECT_GT(static_cast<uint32_t>(first), 0x7FFF0000u);
    EXPECT_EQ(item(1)->ID(), first + 1);
    // The root keeps the last issued ID in its gvalLastUsedID value, and NextID reports that same
    // value here.
    EXPECT_EQ(root->getValueWithID(gvalLastUsedID)->getAsInteger(), first + 1);
    EXPECT_EQ(root->NextID(), first + 1);
    // Roots draw global IDs; an object without values gets -2.
    EXPECT_GT(root->ID(), 0);
    EXPECT_LT(root->ID(), 0x7FFF0000);
    // The root's own ID is global, so it lies below 0x7FFF0000 and is the largest global ID in
    // this tree.
    EXPECT_EQ(root->determineMaxGlobalID(), root->ID());
    int32_t emptyDef = 0;
    TDataObjDef::Create(emptyDef, QStringLiteral("Empty"), QString(),
                        dataObjClassOf<TDataObj>(QStringLiteral("TDataObj")));
    // A definition created with no value definitions yields objects whose ID is -2.
    EXPECT_EQ(root->cAddObj(emptyDef)->ID(), -2);
    // NewIDAfterCopy drops the assigned IDs, so rawID is back to 0 until the next request.
    root->NewIDAfterCopy();
    EXPECT_EQ(item(0)->rawID(), 0);
    // A local object with values and no ID manager above it is a programming error.
    std::unique_ptr<TDataObj> loose = dmData->FindDataObjDefWithID(S.defItem)->CreateRootDataObj(false, true);
    // A root-less object has no ID manager, so both ID() and getIDEx() assert, each with its own
    // message.
    EXPECT_EQ(assertionMessage([&] { loose->ID(); }), QStringLiteral("Geen ID Manager gevonden"));
    EXPECT_EQ(assertionMessage([&] { loose->getIDEx(); }),
              QStringLiteral("TDataObj.getIDEx: geen ID Manager"));
    // With a manager present, getIDEx returns the same ID as ID().
    EXPECT_EQ(item(1)->getIDEx(), item(1)->ID());
}

// Each findXWithIDEx looks only at its own kind of child, so passing a value ID to
// findObjWithIDEx, or a list ID to findValueWithIDEx, gives nullptr.
TEST_F(Tree, NavigationByDefinitionKind) {
    makeRoot({QStringLiteral("a")});
    EXPECT_EQ(root->findListWithIDEx(S.ldefItems), root->items());
    EXPECT_EQ(root->findObjWithIDEx(S.defSettings), root->settings());
    EXPECT_EQ(root->findValueWithIDEx(S.valTitle)->defID(), S.valTitle);
    EXPECT_EQ(root->findValueWithIDEx(S.ldefItems), nullptr);
    EXPECT_EQ(root->findObjWithIDEx(S.valTitle), nullptr);
    // Values can also be found by database field name and sub-objects by XML tag name.
    EXPECT_EQ(root->getValueWithDBField(QStringLiteral("title"))->defID(), S.valTitle);
    EXPECT_EQ(root->getSubObjWithXML(QStringLiteral("settings")), root->settings());
    // Index 5 is beyond the root's lists, which asserts.
    EXPECT_FALSE(assertionMessage([&] { root->list(5); }).isEmpty());
    EXPECT_TRUE(item(0)->isChildOf(root.get()));
    // isChildOf counts an object as a child of itself, but a root is not a child of its own item.
    EXPECT_TRUE(item(0)->isChildOf(item(0)));
    EXPECT_FALSE(root->isChildOf(item(0)));
    EXPECT_EQ(item(0)->dbRoot(), root.get());
    // The root serves as both the database root and the ID manager for its items and their values.
    EXPECT_EQ(item(0)->IDManager(), root.get());
    EXPECT_EQ(item(0)->getValueWithID(S.valName)->dbIDRoot(), root.get());
    EXPECT_TRUE(root->items()->ShowAsTable());
}

// getPath escapes a hyphen inside a name as ":-" so that "-" can separate steps, while
// getValuePath writes names unescaped.
TEST_F(Tree, PathsEscapeHyphensAndSelectListObjectsByID) {
    makeRoot({QStringLiteral("a"), QStringLiteral("b")});
    // A sub-object named "Adm-x" whose list holds an object with ID 7.
    TDataObj* adm = root->settings();
    int32_t subDef = 0;
    struct TAdmObj : TDataObj {
        // Each Adm-x object owns an items list, so a list object can be placed below it.
        void init() override { cAddList(S.ldefItems); }
    };
    TDataObjDef::Create(subDef, QStringLiteral("Adm-x"), QString(),
                        dataObjClassOf<TAdmObj>(QStringLiteral("TAdmObj")));
    TDataObj* sub = adm->cAddObj(subDef);
    TDataObj* seven = sub->getListWithID(S.ldefItems)->cAddObj(-1);
    seven->setRawID(7);
    // From adm the path runs through sub (named Adm-x), its Items list and then the object with ID
    // 7, selected by "##".
    EXPECT_EQ(adm->followPath(QStringLiteral("Adm:-x-Items##7"), false), seven);
    EXPECT_EQ(seven->getPath(adm), QStringLiteral("Adm:-x-Items##7"));
    EXPECT_EQ(seven->getValuePath(adm), QStringLiteral("Adm-x-Items##7"));
    EXPECT_EQ(root->followPath(seven->getPath(root.get()), false), seven);
    // "$" stands for the value itself, so the path leads back to the same value.
    EXPECT_EQ(seven->getValueWithID(S.valName)->followPath(QStringLiteral("$-Name"), false),
              seven->getValueWithID(S.valName));
    // From deep inside the tree, "\\" steps to the root, where Title is found.
    EXPECT_EQ(seven->followPath(QStringLiteral("\\-Title"), false), root->getValueWithID(S.valTitle));
    // Each "." climbs one object level, skipping the list, so two of them lead from seven through
    // sub to adm.
    EXPECT_EQ(seven->followPath(QStringLiteral(".-."), false), adm);
    // A name with two hyphens reads back as itself.
    EXPECT_EQ(TAbstractRootObj::splitPath(TAbstractRootObj::escapePath(QStringLiteral("a-b-c")) +
                                          QStringLiteral("-d")),
              (QStringList{QStringLiteral("a-b-c"), QStringLiteral("d")}));
    // Through a reference value to the referred object.
    item(0)->getValueWithID(S.valRef)->setAsReference(item(1));
    // A reference value in the middle of a path is followed to the referred object, so
    // Partner-Name reads item 1's Name.
    EXPECT_EQ(item(0)->followPath(QStringLiteral("Partner-Name"), false), item(1)->getValueWithID(S.valName));
}

// With the quiet flag true, followPath returns nullptr; with it false, it asserts with the whole
// path quoted in the message.
TEST_F(Tree, BadPathsFailWithThePathInTheMessage) {
    makeRoot({QStringLiteral("a"), QStringLiteral("b")});
    const QString bad[] = {
        QStringLiteral("Nothing"),               // unknown name
        QStringLiteral("Items-Name"),            // list before the end
        QStringLiteral("Items##999"),            // no object with that ID
        QStringLiteral("Title-Name"),            // a value that is not a reference, before the end
        QStringLiteral("Items##x"),              // not a number
        QStringLiteral("*-Title"),               // no global data
        QStringLiteral("Items##1-Partner-Name"), // empty reference
    };
    // Giving item 0 ID 1 makes "Items##1" resolve, so the last case fails only on its empty
    // Partner reference.
    item(0)->setRawID(1);
    for (const QString& p : bad) {
        EXPECT_EQ(root->followPath(p, true), nullptr) << p.toStdString();
        EXPECT_EQ(assertionMessage([&] { root->followPath(p, false); }),
                  QStringLiteral("TAbstractRootObj.followPath path=\"") + p + QLatin1Char('"'))
            << p.toStdString();
    }
}

// followIDPath walks definition IDs; negative entries are steps: -8 means the next entry selects a
// list object by ID, and -7 goes from an object through its parent list to the list's owner.
TEST_F(Tree, IDPaths) {
    makeRoot({QStringLiteral("a"), QStringLiteral("b")});
    item(1)->setRawID(0x7FFF0010);
    EXPECT_EQ(root->followIDPath({S.ldefItems}, false), root->items());
    EXPECT_EQ(root->followIDPath({S.ldefItems, -8, 0x7FFF0010, S.valName}, false),
              item(1)->getValueWithID(S.valName));
    EXPECT_EQ(item(1)->followIDPath({-7, S.defSettings}, false), root->settings());
    // From item 1, the steps -5 and -6 end at the root.
    EXPECT_EQ(item(1)->followIDPath({-5, -6}, false), root.get());
    // -9 undoes the previous step, returning from settings to the root.
    EXPECT_EQ(item(1)->followIDPath({-5, S.defSettings, -9}, false), root.get()); // back one step
    struct Case {
        std::vector<int32_t> path;
        const char* message;
    };
    // Each case checks both the quiet nullptr result and the exact assertion text; a path of six
    // steps is already rejected as too long.
    const Case cases[] = {
        {{S.valTitle, S.valName}, "TAbstractRootObj.followIDPath path beyond reference value"},
        {{S.ldefItems, S.valName}, "TAbstractRootObj.followIDPath path beyond list"},
        {{S.ldefItems, -8}, "TAbstractRootObj.followIDPath unexpected end of path"},
        {{-8, 5}, "TAbstractRootObj.followIDPath: useID but not a list"},
        {{-7}, "TAbstractRootObj.followIDPath ParentList nil"},
        {{S.valCount}, "TAbstractRootObj.followIDPath path invalid"},
        {{-6, -6, -6, -6, -6, -6}, "TAbstractRootObj.followIDPath too long"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(root->followIDPath(c.path, true), nullptr) << c.message;
        EXPECT_EQ(assertionMessage([&] { root->followIDPath(c.path, false); }),
                  QString::fromLatin1(c.message));
    }
}

// A reference's text form is the referred object's name, or "[none]" when it refers to nothing.
TEST_F(Tree, ReferenceTextsAndCandidates) {
    makeRoot({QStringLiteral("Cows"), QStringLiteral("Pigs")});
    TAbstractDataValue* ref = item(0)->getValueWithID(S.valRef);
    EXPECT_EQ(ref->getAsString(), QStringLiteral("[none]"));
    // Text input is trimmed and matched case-insensitively against the candidates, so "  pigs "
    // resolves to Pigs and stores its raw ID.
    ref->setAsString(QStringLiteral("  pigs "));
    EXPECT_EQ(ref->getAsReference(), item(1));
    EXPECT_EQ(ref->getAsInteger(), item(1)->rawID());
    EXPECT_EQ(ref->getAsString(), QStringLiteral("Pigs"));
    // An unknown name leaves the previous reference in place.
    ref->setAsString(QStringLiteral("Goats"));
    EXPECT_EQ(ref->getAsReference(), item(1));
    // "[none]" is accepted in any case and clears the reference to 0.
    ref->setAsString(QStringLiteral("[NONE]"));
    EXPECT_EQ(ref->getAsInteger(), 0);
    EXPECT_EQ(ref->getAsReference(), nullptr);
    ref->setAsInteger(12);
    // An ID that matches no candidate shows as "<REF ERROR n>" with the number.
    EXPECT_EQ(ref->getAsString(), QStringLiteral("<REF ERROR 12>"));
    // With false, the check only reports; with true, it also clears the invalid value to 0, after
    // which the whole tree checks valid.
    EXPECT_FALSE(static_cast<TRefDataValue*>(ref)->isValidReference(false));
    EXPECT_TRUE(static_cast<TRefDataValue*>(ref)->isValidReference(true) == false &&
                ref->getAsInteger() == 0);
    EXPECT_TRUE(root->checkRefsValid(false));
    EXPECT_EQ(ref->getAsXML(), QStringLiteral("0"));
    // XML stores the ID as a number, and reading it back resolves the object again.
    ref->setAsXML(QString::number(item(1)->ID()));
    EXPECT_EQ(ref->getAsReference(), item(1));
    // hasAnyReferencesTo returns the referring value itself, not just a flag.
    EXPECT_EQ(root->hasAnyReferencesTo(item(1)->ID()), ref);
}

TEST_F(Tree, DeletingAnObjectClearsTheReferencesAndCachesPointingToIt) {
    makeRoot({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    TDataObj* b = item(1);
    auto* fromA = static_cast<TRefDataValue*>(item(0)->getValueWithID(S.valRef));
    auto* fromC = static_cast<TRefDataValue*>(item(2)->getValueWithID(S.valRef));
    fromA->setAsReference(b);
    fromC->setAsReference(b);
    // The referred object keeps a cache of the values that point to it: one entry per reference,
    // here two.
    EXPECT_EQ(b->cachedRefCount(), 2);
    TRecordingLink linkOnB;
    linkOnB.setLinkedObj(b->getValueWithID(S.valName));
    TRecordingLink listLink;
    listLink.setLinkedObj(root->items());
    // Deleting b zeroes every referring value and its cached pointer, detaches links on b's values
    // with trgNodeDeleted, and sends trgObjLeaving to a link on the list.
    b->deleteObj(false);
    EXPECT_EQ(root->items()->objCount(), 2);
    EXPECT_EQ(fromA->getAsInteger(), 0);
    EXPECT_EQ(fromA->cachedObj(), nullptr);
    EXPECT_EQ(fromC->getAsReference(), nullptr);
    EXPECT_EQ(linkOnB.linkedObj(), nullptr);
    EXPECT_EQ(linkOnB.count(trgNodeDeleted), 1);
    EXPECT_EQ(listLink.count(trgObjLeaving), 1);
    EXPECT_TRUE(root->items()->isChanged());

    // A referring object deleted first leaves no stale entry in the referred object's cache list.
    fromA->setAsReference(item(1));
    item(0)->deleteObj(false);
    // Deleting the referring object a removed its entry from c's cache, so c, now item 0, counts
    // none.
    EXPECT_EQ(item(0)->cachedRefCount(), 0);
    item(0)->deleteObj(false);
    EXPECT_EQ(root->items()->objCount(), 0);
}

TEST_F(Tree, NamesAndArchivedNames) {
    // An empty name is shown as "? (" plus the definition name plus ")".
    makeRoot({QStringLiteral("a"), QString()});
    EXPECT_EQ(item(0)->name(), QStringLiteral("a"));
    EXPECT_EQ(item(1)->name(), QStringLiteral("? (Item)"));
    EXPECT_EQ(root->settings()->name(), QStringLiteral("Settings"));
    struct TArchived : TTestItem {
        // Overriding getObjIsNotArchived to false marks objects of this class as archived.
        bool getObjIsNotArchived() override { return false; }
    };
    int32_t arch = 0;
    TDataObjDef::Create(arch, QStringLiteral("Archived"), QString(),
                        dataObjClassOf<TArchived>(QStringLiteral("TArchived")));
    TDataObj* o = root->items()->cAddObj(arch);
    o->setName(QStringLiteral("old"));
    // refName wraps an archived object's name in brackets.
    EXPECT_EQ(o->refName(), QStringLiteral("[old]"));
    // The settings object's name cannot be set, which asserts.
    EXPECT_FALSE(assertionMessage([&] { root->settings()->setName(QStringLiteral("x")); }).isEmpty());
}

TEST_F(Tree, SortingByNameWithNumbers) {
    makeRoot({QStringLiteral("100"), QStringLiteral("beta"), QStringLiteral("9"), QStringLiteral("Alpha"),
              QStringLiteral("10")});
    // With these flags the sort compares embedded numbers by value and letters case-insensitively,
    // giving 9, 10, 100, Alpha, beta; load orders are then renumbered in ascending order.
    root->items()->sorteer(false, true, false);
    QStringList names;
    for (int i = 0; i < root->items()->objCount(); ++i)
        names << item(i)->name();
    EXPECT_EQ(names, (QStringList{QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("100"),
                                  QStringLiteral("Alpha"), QStringLiteral("beta")}));
    for (int i = 1; i < 5; ++i)
        EXPECT_GT(item(i)->loadOrder(), item(i - 1)->loadOrder());
    // Called on the root with these flags, the items are compared as plain text, so "9" sorts
    // after "100".
    root->sorteer(true, false, false);
    names.clear();
    for (int i = 0; i < root->items()->objCount(); ++i)
        names << item(i)->name();
    EXPECT_EQ(names, (QStringList{QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("9"),
                                  QStringLiteral("Alpha"), QStringLiteral("beta")}));
    // forceChange raises every load order first, so every object becomes changed.
    root->deepSetUnchanged();
    const int32_t firstOrder = item(0)->loadOrder();
    // With the last flag set, objects are marked changed even where the order already holds, and
    // the first load order rises by 100.
    root->items()->sorteer(false, false, true);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(item(i)->isChanged()) << i;
    EXPECT_EQ(item(0)->loadOrder(), firstOrder + 100);
    // Equal names: by ascending ID.
    makeRoot({QStringLiteral("x"), QStringLiteral("X")});
    item(0)->setRawID(0x7FFF0009);
    item(1)->setRawID(0x7FFF0002);
    root->items()->sorteer(false, false, false);
    EXPECT_EQ(item(0)->rawID(), 0x7FFF0002);
}

TEST_F(Tree, SortedListsAndSearches) {
    makeRoot({QStringLiteral("Cows"), QStringLiteral("Pigs"), QStringLiteral("Hens")});
    item(0)->getValueWithID(S.valCount)->setAsInteger(5);
    item(1)->getValueWithID(S.valCount)->setAsInteger(2);
    item(2)->getValueWithID(S.valCount)->setAsInteger(9);
    // The filter keeps counts above 3, Cows (5) and Hens (9); with the last argument false they
    // are ordered Hens before Cows.
    TRefObjListPtr l = root->items()->getSortedList(
        [](TDataObj* o) { return o->getValueWithID(S.valCount)->getAsInteger() > 3; },
        [](TDataObj* o) {
            TSortDataObjInfo i;
            i.fSortValueType = dvtsInteger;
            i.fSortValInt = o->getValueWithID(S.valCount)->getAsInteger();
            return i;
        },
        false);
    ASSERT_EQ(l->count(), 2);
    EXPECT_EQ(l->obj(0)->name(), QStringLiteral("Hens"));
    EXPECT_EQ(l->obj(1)->name(), QStringLiteral("Cows"));
    // With no filter and sorting by name, all three appear: Cows, Hens, Pigs.
    TRefObjListPtr byName = root->items()->getSortedList({}, &TDataObjList::sorteerOpNaam);
    EXPECT_EQ(byName->obj(0)->name(), QStringLiteral("Cows"));
    EXPECT_EQ(byName->obj(1)->name(), QStringLiteral("Hens"));
    // A view mirrors the list and refuses add with an assertion, so its count stays 3.
    TRefObjListPtr view = TRefObjList::createView(root->items());
    EXPECT_FALSE(assertionMessage([&] { view->add(item(0)); }).isEmpty());
    EXPECT_EQ(view->count(), 3);
    // Name search ignores case.
    EXPECT_EQ(root->items()->findObjectWithName(QStringLiteral("pigs")), item(1));
    EXPECT_EQ(root->items()->findObjectWithIntVal(S.valCount, 9), item(2));
    // With the flag true the string comparison is case-sensitive and "hens" misses "Hens"; with
    // false it matches.
    EXPECT_EQ(root->items()->findObjectWithStringVal(S.valName, QStringLiteral("hens"), true), nullptr);
    EXPECT_EQ(root->items()->findObjectWithStringVal(S.valName, QStringLiteral("hens"), false), item(2));
    EXPECT_FALSE(root->items()->hasDuplicateNames());
    // Duplicate-name detection ignores case, so "COWS" clashes with "Cows".
    item(2)->setName(QStringLiteral("COWS"));
    EXPECT_TRUE(root->items()->hasDuplicateNames());
    const int32_t id = item(1)->ID();
    EXPECT_EQ(root->findDataObjWithID(id), item(1));
    // An ID search started from a child still finds objects elsewhere in the tree.
    EXPECT_EQ(item(0)->findDataObjWithID(id), item(1));
    EXPECT_EQ(root->searchForDataObjWithID(12345), nullptr);
    // Comparing Name and Count finds item 0 itself as its own matching version.
    EXPECT_EQ(root->items()->findSameVersionUsingValues(item(0), {S.valName, S.valCount}), item(0));
}

TEST_F(Tree, UniqueIndexViolationsAreReported) {
    makeRoot({QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("b")});
    TDataObjDef* itemDef = dmData->FindDataObjDefWithID(S.defItem);
    // addUniqueIndex returns the new index number, 0, which appears in the message below.
    EXPECT_EQ(itemDef->addUniqueIndex({S.valName}), 0);
    std::vector<TIndexError> errors;
    // checkIndexConstraints returns true here while also filling errors; "b" duplicates "B"
    // case-insensitively, and the later object is reported.
    EXPECT_TRUE(root->checkIndexConstraints(errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].obj, item(2));
    EXPECT_EQ(errors[0].message,
              QStringLiteral(
                  "Duplicate for  index 0 object definition Item with object name \"b\" (R_ID=%1 O_ID=%2)")
                  .arg(root->ID())
                  .arg(item(2)->ID()));
    // Giving item 2 the same ID as item 0 adds a primary-index error to the name error, two
    // entries in all, the ID error first.
    item(2)->setRawID(item(0)->ID());
    errors.clear();
    root->items()->checkIndexConstraints(errors);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(
        errors[0].message.startsWith(QStringLiteral("Duplicate for primairy index object definition Item")));
}

TEST_F(Tree, RefusedRightsLeaveTheTreeUnchanged) {
    makeRoot({QStringLiteral("a")});
    // Rights 5, 6 and 7 are attached to add, delete and change; the hook then refuses every right.
    dmData->FindListDefWithID(S.ldefItems)->setRightToAdd(5);
    dmData->FindListDefWithID(S.ldefItems)->setRightToDelete(6);
    dmData->FindValueDefWithID(S.valName)->setRightToChange(7);
    dmObjectManagerHooks().hasRight = [](int32_t) { return false; };
    // Each action must throw TDataError of kind tdek_NoRights; reaching ADD_FAILURE means it went
    // through.
    for (auto f : std::vector<std::function<void()>>{[&] { root->items()->cAddObj(-1); },
                                                     [&] { item(0)->deleteObj(false); },
                                                     [&] { item(0)->setName(QStringLiteral("b")); }}) {
        try {
            f();
            ADD_FAILURE() << "no rights error";
        } catch (const TDataError& e) {
            EXPECT_EQ(e.kind(), tdek_NoRights);
        }
    }
    // Refused actions leave no trace: the object count, the name and the changed flags are all as
    // before.
    EXPECT_EQ(root->items()->objCount(), 1);
    EXPECT_EQ(item(0)->name(), QStringLiteral("a"));
    EXPECT_FALSE(root->isChanged());
    EXPECT_FALSE(item(0)->isChanged());
    // Synchronising objects skip the checks.
    item(0)->setBusySync(true);
    item(0)->setName(QStringLiteral("b"));
    EXPECT_EQ(item(0)->name(), QStringLiteral("b"));
}

TEST_F(Tree, EmptyingAndDestroyingAWholeTreeIsClean) {
    makeRoot({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // a and c refer to each other, so emptying the list must clear references in both directions
    // without touching a deleted object.
    static_cast<TRefDataValue*>(item(0)->getValueWithID(S.valRef))->setAsReference(item(2));
    static_cast<TRefDataValue*>(item(2)->getValueWithID(S.valRef))->setAsReference(item(0));
    TRecordingLink link;
    link.setLinkedObj(item(1));
    root->items()->emptyList(false);
    EXPECT_EQ(root->items()->objCount(), 0);
    // Emptying the list detaches a link on any of its objects.
    EXPECT_EQ(link.linkedObj(), nullptr);
    makeRoot({QStringLiteral("a"), QStringLiteral("b")});
    static_cast<TRefDataValue*>(item(0)->getValueWithID(S.valRef))->setAsReference(item(1));
    link.setLinkedObj(item(1)->getValueWithID(S.valName));
    // Destroying the root also detaches links on values deep inside it.
    root.reset();
    EXPECT_EQ(link.linkedObj(), nullptr);
}

TEST_F(Tree, OnDemandPlaceholdersLoadOnlyWhenNeeded) {
    dmData->FindListDefWithID(S.ldefItems)->setOnDemandLoad(true);
    makeRoot();
    TDataObjDef* itemDef = dmData->FindDataObjDefWithID(S.defItem);
    // Placeholders are created while the list is busy, each with only an ID and a name.
    root->items()->setBusy(true);
    itemDef->CreateDataObjForOnDemandList(*root->items(), 0x7FFF0101, QStringLiteral("Cows"));
    itemDef->CreateDataObjForOnDemandList(*root->items(), 0x7FFF0102, QStringLiteral("Pigs"));
    root->items()->setBusy(false);
    // A static counter lets the captureless hook lambda count loads; it is reset because statics
    // outlive a single test.
    static int loads = 0;
    loads = 0;
    dmObjectManagerHooks().loadOnDemandListObj = [](TDataObj* o) {
        ++loads;
        o->getValueWithID(S.valName)->setAsString(o->rawID() == 0x7FFF0101 ? QStringLiteral("Cows")
                                                                           : QStringLiteral("Pigs"));
        o->getValueWithID(S.valCount)->setAsInteger(3);
    };
    TDataObjList* l = root->items();
    // The _NOD accessors return placeholders without loading them.
    EXPECT_TRUE(l->getDataObject_NOD(0)->onDemandListObj());
    EXPECT_EQ(l->getDataObjectID_NOD(0x7FFF0102), l->getDataObject_NOD(1));
    // Duplicate-name checking uses the placeholder names and loads nothing.
    EXPECT_FALSE(l->hasDuplicateNames());
    EXPECT_EQ(loads, 0);
    // The name search matches on the placeholder name and loads only the object it returns, so
    // only Pigs is loaded.
    TDataObj* pigs = l->findObjectWithName(QStringLiteral("PIGS"));
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(pigs->onDemandListObj());
    // After loading, the object holds its full set of six values, is no longer busy and is not
    // marked changed.
    EXPECT_EQ(pigs->ValueCount(), 6);
    EXPECT_EQ(pigs->getValueWithID(S.valCount)->getAsInteger(), 3);
    EXPECT_FALSE(pigs->isBusy());
    EXPECT_FALSE(pigs->isChanged());
    // Lookup by ID loads Cows, the second load.
    EXPECT_EQ(l->getDataObjectID(0x7FFF0101)->name(), QStringLiteral("Cows"));
    EXPECT_EQ(loads, 2);
    // Cows is already loaded, so obj(0) does not call the hook again.
    l->obj(0);
    EXPECT_EQ(loads, 2);
    EXPECT_FALSE(assertionMessage([&] { l->loadOnDemandObj(0); }).isEmpty()); // not a placeholder any more
}

TEST_F(Tree, ReferenceCandidatesFromAnIDPathOrTheParent) {
    makeRoot({QStringLiteral("a"), QStringLiteral("b")});
    int32_t viaIDs = 0;
    int32_t any = -1;
    // The candidates come from the ID path -5 followed by the items list, which from the settings
    // value leads to the root's items, so "B" resolves to b.
    TDataValueDef::CreateRef(viaIDs, QStringLiteral("ViaIDs"), QString(), any,
                             std::vector<int32_t>{-5, S.ldefItems});
    TAbstractDataValue* r = root->settings()->cAddVal(viaIDs);
    r->setAsString(QStringLiteral("B"));
    EXPECT_EQ(r->getAsReference(), item(1));
    // Without a path the parent (and with AskParentForRefList the ancestors) supply the candidates.
    int32_t asked = 0;
    TDataValueDef::Create(asked, QStringLiteral("Asked"), QString(), dvtReference, QString());
    struct TListing : TTestRoot {
        // This root class supplies its items as reference candidates to anyone who asks.
        TRefObjListPtr getRefList(int32_t) override { return TRefObjList::createView(items()); }
    };
    int32_t listingDef = 0;
    TDataObjDef::Create(listingDef, QStringLiteral("Listing"), QString(),
                        dataObjClassOf<TListing>(QStringLiteral("TListing")));
    std::unique_ptr<TDataObj> listing =
        dmData->FindDataObjDefWithID(listingDef)->CreateRootDataObj(false, false);
    auto* lroot = static_cast<TListing*>(listing.get());
    lroot->items()->cAddObj(-1)->setName(QStringLiteral("x"));
    TAbstractDataValue* a = lroot->settings()->cAddVal(asked);
    a->setAsString(QStringLiteral("x"));
    // Without a path, a reference asks its own object for candidates, and settings has none.
    EXPECT_EQ(a->getAsReference(), nullptr); // the settings object has no candidates of its own
    // With AskParentForRefList set, the request climbs to the ancestors, and the Listing root
    // answers with its items.
    dmData->FindValueDefWithID(asked)->setAskParentForRefList(true);
    a->setAsString(QStringLiteral("x"));
    EXPECT_EQ(a->getAsReference(), lroot->items()->obj(0));
    // Destroying the other root leaves references in the first tree intact.
    listing.reset();
    EXPECT_EQ(r->getAsReference(), item(1));
    // A textual path: a missing step gives no candidates, a malformed one is a programming error.
    int32_t missing = 0, malformed = 0;
    TDataValueDef::CreateRef(missing, QStringLiteral("Missing"), QString(), any, QStringLiteral(".-Nothing"));
    TDataValueDef::CreateRef(malformed, QStringLiteral("Malformed"), QString(), any,
                             QStringLiteral(".-Title-Name"));
    TAbstractDataValue* m = root->settings()->cAddVal(missing);
    m->setAsString(QStringLiteral("a"));
    // The ".-Nothing" path ends at a missing step, so there are no candidates and the value stays
    // 0.
    EXPECT_EQ(m->getAsInteger(), 0);
    TAbstractDataValue* bad = root->settings()->cAddVal(malformed);
    // ".-Title-Name" goes past a value that is not a reference, which asserts with followPath's
    // message.
    EXPECT_EQ(assertionMessage([&] { bad->setAsString(QStringLiteral("a")); }),
              QStringLiteral("TAbstractRootObj.followPath path=\".-Title-Name\""));
}

// A candidate or sorted list whose use fails half-way (here a placeholder that cannot be loaded) is
// released all the same.
TEST_F(Tree, ObjectListsAreReleasedWhenTheirUseFails) {
    // Two placeholders whose load hook always throws, so each use of the list fails part-way.
    dmData->FindListDefWithID(S.ldefItems)->setOnDemandLoad(true);
    makeRoot();
    root->items()->setBusy(true);
    TDataObjDef* itemDef = dmData->FindDataObjDefWithID(S.defItem);
    itemDef->CreateDataObjForOnDemandList(*root->items(), 0x7FFF0101, QStringLiteral("Cows"));
    itemDef->CreateDataObjForOnDemandList(*root->items(), 0x7FFF0102, QStringLiteral("Pigs"));
    root->items()->setBusy(false);
    dmObjectManagerHooks().loadOnDemandListObj = [](TDataObj* o) {
        throw TDataError(tdek_FileNotFound, QStringLiteral("gone"), o);
    };
    int32_t viaIDs = 0;
    int32_t any = -1;
    TDataValueDef::CreateRef(viaIDs, QStringLiteral("ViaIDs"), QString(), any,
                             std::vector<int32_t>{-5, S.ldefItems});
    TAbstractDataValue* ref = root->settings()->cAddVal(viaIDs);
    // Each failure uses up one placeholder (the first load fails on Cows, the second on Pigs).
    const int before = TRefObjList::liveCount();
    EXPECT_THROW(root->items()->getSortedList({}, &TDataObjList::sorteerOpNaam), TDataError);
    EXPECT_EQ(TRefObjList::liveCount(), before) << "a sorted list";
    EXPECT_THROW(ref->setAsString(QStringLiteral("Pigs")), TDataError);
    EXPECT_EQ(TRefObjList::liveCount(), before) << "candidates of a reference";
}

// checkRefsValid reports dangling local and global IDs; with false it changes nothing.
TEST_F(Tree, InvalidReferencesAreClearedOrTheirObjectsDeleted) {
    makeRoot({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    item(0)->getValueWithID(S.valRef)->setAsInteger(0x7FFF7777);
    item(1)->getValueWithID(S.valRef)->setAsReference(item(2));
    // No global data is set up, so the global ID 55 cannot be resolved.
    item(2)->getValueWithID(S.valRef)->setAsInteger(55); // a global ID
    EXPECT_FALSE(root->checkRefsValid(false));
    EXPECT_EQ(item(0)->getValueWithID(S.valRef)->getAsInteger(), 0x7FFF7777);
    // With DelInvalidObj on the list, the repairing check deletes a and c, whose references are
    // invalid, instead of clearing them.
    dmData->FindListDefWithID(S.ldefItems)->setDelInvalidObj(true);
    EXPECT_FALSE(root->checkRefsValid(true));
    ASSERT_EQ(root->items()->objCount(), 1);
    EXPECT_EQ(item(0)->name(), QStringLiteral("b"));
    // b referred to c, which was deleted, so its reference became 0 and the tree checks valid
    // again.
    EXPECT_EQ(item(0)->getValueWithID(S.valRef)->getAsInteger(), 0); // its target went with the list
    EXPECT_TRUE(root->checkRefsValid(false));
    item(0)->getValueWithID(S.valRef)->setAsInteger(56);
    // nilGlobalRefs clears references that hold global IDs, such as 56.
    root->nilGlobalRefs();
    EXPECT_EQ(item(0)->getValueWithID(S.valRef)->getAsInteger(), 0);
}

TEST_F(Tree, RightsOfValuesAndRoots) {
    makeRoot({QStringLiteral("a")});
    struct TGuarded : TTestItem {
        // Every value action on a TGuarded object is refused with a no-rights error.
        std::unique_ptr<TDataError> getIsActionAllowedForValue(TAbstractDataValue* v, TObjAction) override {
            return std::make_unique<TDataError>(tdek_NoRights, v->DisplayName(), v);
        }
    };
    int32_t guarded = 0;
    TDataObjDef::Create(guarded, QStringLiteral("Guarded"), QString(),
                        dataObjClassOf<TGuarded>(QStringLiteral("TGuarded")));
    // The items list must allow the new definition before an object of it can be added.
    dmData->FindListDefWithID(S.ldefItems)->addAllowedDataObjDef(dmData->FindDataObjDefWithID(guarded));
    TDataObj* g = root->items()->cAddObj(guarded);
    // CheckRightWithParent makes the value ask its owner object, so setting Count on g throws and
    // the value stays 0.
    dmData->FindValueDefWithID(S.valCount)->setCheckRightWithParent(true);
    EXPECT_THROW(g->getValueWithID(S.valCount)->setAsInteger(3), TDataError);
    EXPECT_EQ(g->getValueWithID(S.valCount)->getAsInteger(), 0);
    item(0)->getValueWithID(S.valCount)->setAsInteger(3); // the base class allows
    // Adding an object is not an action a value can be asked about, which asserts.
    EXPECT_EQ(assertionMessage([&] { item(0)->getValueWithID(S.valCount)->getIsActionAllowed(oa_AddObj); }),
              QStringLiteral("TAbstractDataValue: invalid action"));
    dmData->FindDataObjDefWithID(S.defRoot)->setRightToDelete(4);
    dmObjectManagerHooks().hasRight = [](int32_t r) { return r != 4; };
    // Deleting the root needs right 4, which the hook refuses; the root's two items stay.
    EXPECT_THROW(root->deleteObj(false), TDataError);
    EXPECT_EQ(root->items()->objCount(), 2);
    dmObjectManagerHooks().hasRight = nullptr;
    // With the hook removed, deleteObj on the root empties its items while the root object itself
    // lives on.
    root->deleteObj(false);
    EXPECT_EQ(root->items()->objCount(), 0);
    // A file root never gets a parent.
    EXPECT_FALSE(assertionMessage([&] {
                     TDataObj* settings = root->settings();
                     settings->cAddObj(S.defRoot);
                 }).isEmpty());
}

// The application's handler may let the program go on after an assertion: an index outside the
// range must then give nothing rather than read outside the storage (the sanitizer build checks).
TEST_F(Tree, IndexAssertionsThatReturnReadNothingOutsideTheStorage) {
    makeRoot({QStringLiteral("a")});
    static int failures = 0;
    failures = 0;
    // The handler counts assertions instead of stopping the run; the previous handler is restored
    // before the count is checked.
    const TAssertHandler previous = setAssertHandler([](const char*, int, const QString&) { ++failures; });
    TDataValueDef* kind = dmData->FindValueDefWithID(S.valKind);
    EXPECT_EQ(item(0)->value(99), nullptr);
    EXPECT_EQ(root->obj(7), nullptr);
    EXPECT_EQ(root->list(7), nullptr);
    EXPECT_EQ(root->items()->obj(5), nullptr);
    EXPECT_EQ(root->items()->getDataObject_NOD(-1), nullptr);
    EXPECT_EQ(kind->mmdValueAsInt(3), 0);
    kind->setMMDAsInteger(-1, 5);
    EXPECT_FALSE(kind->mmdValuePresent(2));
    EXPECT_EQ(kind->getEnumTextForIndex(9), QStringLiteral("?"));
    EXPECT_EQ(kind->getEnumIDForIndex(9), 0);
    setAssertHandler(previous);
    // Nine assertions are expected across the calls above, which each return an empty value:
    // nullptr, 0, false or "?".
    EXPECT_EQ(failures, 9);
}

TEST_F(Tree, GlobalDataIsTheOwnFileRootOfAGlobalDataClassAndChecksGlobalReferences) {
    makeRoot({QStringLiteral("a"), QStringLiteral("b")});
    // Statics let the captureless hook lambdas reach the roots.
    static TDataObj* loaded = nullptr;
    static TDataObj* globalClassRoot = nullptr;
    std::unique_ptr<TDataObj> other =
        dmData->FindDataObjDefWithID(S.defRoot)->CreateRootDataObj(false, false);
    TDataObj* g = static_cast<TTestRoot*>(other.get())->items()->cAddObj(-1);
    g->setName(QStringLiteral("global"));
    g->setRawID(501);
    loaded = other.get();
    globalClassRoot = root.get();
    dmObjectManagerHooks().actGlobalData = [] { return loaded; };
    dmObjectManagerHooks().isGlobalDataRoot = [](const TDataObj* r) { return r == globalClassRoot; };
    // An object inside a root of the global-data class sees that root as its global data; an
    // object elsewhere gets what the hook returns.
    EXPECT_EQ(item(0)->actGlobalData(), root.get()) << "inside a root of the global-data class";
    EXPECT_EQ(g->actGlobalData(), loaded);

    // A reference with candidates (the root's own items) to a global object outside them is valid.
    globalClassRoot = nullptr;
    auto* ref = static_cast<TRefDataValue*>(item(0)->getValueWithID(S.valRef));
    // ID 501 belongs to g in the loaded global data, outside the root's own items.
    ref->setAsInteger(501);
    EXPECT_EQ(ref->getAsReference(), nullptr);
    // The reference resolves to no candidate, yet the repairing check keeps 501 because the global
    // data holds it.
    EXPECT_TRUE(ref->isValidReference(true));
    EXPECT_EQ(ref->getAsInteger(), 501);
    ref->setAsInteger(502);
    // 502 is found nowhere, so the repairing check clears it to 0.
    EXPECT_FALSE(ref->isValidReference(true));
    EXPECT_EQ(ref->getAsInteger(), 0);

    // The hooks are removed so later tests do not see this global data.
    dmObjectManagerHooks().actGlobalData = nullptr;
    dmObjectManagerHooks().isGlobalDataRoot = nullptr;
}

TEST_F(Tree, ObjectsDirectlyUnderTheGlobalDataGetGlobalIDs) {
    makeRoot({QStringLiteral("a"), QStringLiteral("b")});
    static TDataObj* global = nullptr;
    global = root.get();
    dmObjectManagerHooks().actGlobalData = [] { return global; };
    static int claims = 0;
    claims = 0;
    // Global IDs come from the claimID hook, starting at 501.
    dmObjectManagerHooks().claimID = [] { return 500 + ++claims; };
    // item 0 sits directly under the global data, so it takes a global ID from the hook instead of
    // a local one.
    EXPECT_EQ(item(0)->ID(), 501);
    // "*" starts the path at the global data, and "##501" selects item 0 by its global ID.
    EXPECT_EQ(root->followPath(QStringLiteral("*-Items##501"), false), item(0));
    // A global reference without candidates is found from the global data.
    int32_t loose = 0;
    TDataValueDef::Create(loose, QStringLiteral("Loose"), QString(), dvtReference, QString());
    TAbstractDataValue* r = item(1)->cAddVal(loose);
    r->setAsInteger(501);
    // A reference with no candidate path and a global ID is resolved from the global data, and its
    // text is the object's name.
    EXPECT_EQ(r->getAsReference(), item(0));
    EXPECT_EQ(r->getAsString(), QStringLiteral("a"));
    // Deleting the referred object clears the reference, as with local references.
    item(0)->deleteObj(false);
    EXPECT_EQ(r->getAsInteger(), 0);
    // The hook stays installed but now yields no global data.
    global = nullptr;
}

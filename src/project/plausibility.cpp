/*
 * Checks a project's figures against a table of published ranges and against the price file the
 * project started from, and turns each figure out of range into a finding with text, a data path
 * and a page to open. measure collects the figures; rowFor picks the table row for each one;
 * findingOf writes the finding; checkProject joins these with priceFileFindings. The range table
 * is read from CSV by parseRangeTable and loadRangeTable, then cached in function-local statics
 * that currentRangeTable fills once and setCurrentRangeTable replaces. climateFindings is a
 * separate check of the greenhouse gas saving against the threshold of each case.
 */
#include "plausibility.h"

#include "climate_project.h"
#include "csv_table.h"
#include "price_files.h"
#include "project.h"
#include "project_calc.h"
#include "project_schema.h"
#include "project_warnings.h"

#include "datalist.h"
#include "dmformat.h"
#include "errors.h"
#include "globals.h"
#include "log.h"
#include "translate.h"

#include <QDir>
#include <QFileInfo>

#include <QFile>

#include <algorithm>
#include <cmath>

namespace fmx {

namespace {

// How a quantity's rows are told apart besides the size band.
enum TKeyKind { kkNone, kkSubstrate, kkCountry };

// A quantity the checks know: how it is named, in which unit its ranges are written, what its band
// measures, and what the user should look at when it is out of range.
struct TQuantityDef {
    // Matched against the table's quantity column and copied into each finding as its quantity.
    const char* id;
    // Shown with a substrate subject appended in parentheses when the figure has one.
    const char* name;  // English, shown through tl
    // Must equal the table's unit cell character for character, so money ranges in the table are
    // always written in EUR; displayUnit swaps the text for PLN only at display.
    const char* unit;  // the unit of value and range (money in EUR; shown in PLN for Poland)
    // The text scopeText falls back to when a row has no bounded band and no key.
    const char* scope; // what a band or an unkeyed range was published for
    // An empty string means the quantity takes no from/to cells; parseRangeTable and scopeText
    // test it through its first character.
    const char* band;  // the unit of the size band ("" when the quantity has no bands)
    // Decides which keys parseRangeTable accepts: none, any text (a substrate name or type), or
    // one of kCountryKeys.
    TKeyKind keyKind;
    // When true, the table's low and high are multiplied by the project currency per euro before
    // comparing and showing.
    bool money;
    // Copied into the finding so the page holding the input can be opened.
    int pageID;
    // Appended after the finding's sentence.
    const char* advice; // English, shown through tl
};

// Each quantity the checks know, looked up by id through quantityDef; the texts are only marked by
// tlLater here and translated with tl when a finding is written.
const TQuantityDef kQuantities[] = {
    {"specific_investment_chp", tlLater("Specific investment"), "EUR/kWe", tlLater("plants"), "kWe", kkNone,
     true, fpInvestmentOut, tlLater("Check the cost inputs.")},
    {"specific_investment_upgrading", tlLater("Specific investment of the upgrading unit"), "EUR/(Nm3/h)",
     tlLater("upgrading units"), "Nm3/h", kkNone, true, fpInvestmentOut,
     tlLater("Check the cost coefficients of the upgrading unit in the components database.")},
    {"biogas_yield_odm", tlLater("Biogas yield per tonne of organic dry matter"), "Nm3/t ODM",
     tlLater("farm biogas plants"), "", kkSubstrate, false, fpSubstrates,
     tlLater("Check the substrate in the substrates database.")},
    {"biogas_yield_fm", tlLater("Biogas yield per tonne of fresh mass"), "Nm3/t",
     tlLater("farm biogas plants"), "", kkSubstrate, false, fpSubstrates,
     tlLater("Check the dry matter, organic dry matter and biogas yield of the substrate.")},
    {"methane_yield_odm", tlLater("Methane yield per tonne of organic dry matter"), "Nm3/t ODM",
     tlLater("farm biogas plants"), "", kkSubstrate, false, fpSubstrates,
     tlLater("Check the biogas yield and methane content of the substrate.")},
    {"methane_yield_fm", tlLater("Methane yield per tonne of fresh mass"), "Nm3/t",
     tlLater("farm biogas plants"), "", kkSubstrate, false, fpSubstrates,
     tlLater("Check the dry matter, organic dry matter, biogas yield and methane content of the substrate.")},
    {"manure_per_animal", tlLater("Manure per animal place"), "m3/year", tlLater("farm biogas plants"), "",
     kkSubstrate, false, fpSubstrates,
     tlLater("Check the production per animal of the manure in the substrates database.")},
    {"chp_efficiency_el", tlLater("Electrical efficiency of the CHP"), "%", tlLater("CHP engines"), "kWe",
     kkNone, false, fpEnergyOut,
     tlLater("Check the efficiency coefficients of the CHP in the components database.")},
    {"chp_efficiency_th", tlLater("Thermal efficiency of the CHP"), "%", tlLater("CHP engines"), "kWe",
     kkNone, false, fpEnergyOut,
     tlLater("Check the efficiency coefficients of the CHP in the components database.")},
    {"full_load_hours", tlLater("Full-load hours of the CHP"), "h/year", tlLater("farm biogas plants"), "",
     kkNone, false, fpAdminVars,
     tlLater("Metered plants rarely run more; check the operating hours of the CHP.")},
    {"own_electricity_share", tlLater("Own electricity use"), "% of production",
     tlLater("farm biogas plants"), "", kkNone, false, fpEnergyOut,
     tlLater("Check the energy needs of the components.")},
    {"own_heat_share", tlLater("Own heat use"), "% of production", tlLater("farm biogas plants"), "", kkNone,
     false, fpEnergyOut, tlLater("Check the heat demand of the digester and of the heat users.")},
    {"operating_cost_share", tlLater("Operating costs (maintenance, personnel, insurance)"),
     "% of investment", tlLater("farm biogas plants"), "", kkNone, false, fpExploitationChp,
     tlLater("Check the maintenance coefficients, the personnel costs and the insurance.")},
    {"organic_loading_rate", tlLater("Organic loading rate of the digester"), "kg ODM/m3/day",
     tlLater("farm biogas plants"), "", kkNone, false, fpBiomassOut,
     tlLater("Check the retention time and the substrate amounts.")},
    {"retention_time", tlLater("Retention time"), "days", tlLater("farm biogas plants"), "", kkNone, false,
     fpBiomassIn, tlLater("Check the retention time.")},
    {"price_electricity_sale", tlLater("Electricity sales price"), "EUR/kWh", tlLater("farm biogas plants"),
     "", kkCountry, true, fpCostsIn, tlLater("Check the price against the current market.")},
    {"price_electricity_purchase", tlLater("Electricity purchase price"), "EUR/kWh",
     tlLater("farm biogas plants"), "", kkCountry, true, fpCostsIn,
     tlLater("Check the price against your electricity bill.")},
    {"price_heat_sale", tlLater("Heat sales price"), "EUR/GJ", tlLater("farm biogas plants"), "", kkCountry,
     true, fpCostsIn, tlLater("Check the price against the heat contract.")},
    {"price_biomethane_sale", tlLater("Biomethane sales price"), "EUR/Nm3", tlLater("farm biogas plants"), "",
     kkCountry, true, fpCostsIn, tlLater("Check the price against the current gas market.")},
    {"interest_rate", tlLater("Interest rate"), "%", tlLater("farm loans"), "", kkNone, false, fpCostsIn,
     tlLater("Check the rate your bank offers.")},
    {"inflation", tlLater("General inflation"), "%/year", tlLater("long-term inflation"), "", kkNone, false,
     fpEscalation, tlLater("Check the long-term assumption.")},
    {"escalation_energy", tlLater("Escalation of energy prices"), "%/year",
     tlLater("long-term price escalation"), "", kkNone, false, fpEscalation,
     tlLater("Check the long-term assumption.")},
    {"escalation_biomass", tlLater("Escalation of biomass prices"), "%/year",
     tlLater("long-term price escalation"), "", kkNone, false, fpEscalation,
     tlLater("Check the long-term assumption.")},
    {"escalation_digestate", tlLater("Escalation of export cost of manure/digestate"), "%/year",
     tlLater("long-term price escalation"), "", kkNone, false, fpEscalation,
     tlLater("Check the long-term assumption.")},
};

// Linear search by id; returns nullptr for an id not in kQuantities, which parseRangeTable reports
// as an unknown quantity.
const TQuantityDef* quantityDef(const QString& id) {
    for (const TQuantityDef& q : kQuantities)
        if (id == QLatin1String(q.id)) return &q;
    return nullptr;
}

// The country keys of the table: the English texts of financial_aspects_country.
const char* const kCountryKeys[] = {tlLater("None"),     tlLater("Germany"), tlLater("Netherlands"),
                                    tlLater("Flanders"), tlLater("Wallons"), tlLater("Poland"),
                                    tlLater("Italy"),    tlLater("Estonia")};
// The substrate type keys: the English texts of AdmSubManureType_i and AdmSubCosubType_i.
const char* const kSubstrateTypeKeys[] = {tlLater("Liquid manure"), tlLater("Solid manure"),
                                          tlLater("Liquid co-substrate"), tlLater("Solid co-substrate")};

// The comma operator calls registerShellExceptions before the error code is used; the message
// reads "file, line N: why" with native separators. Being noreturn lets the callers' lambdas go on
// as if the check passed.
[[noreturn]] void tableError(const QString& file, int line, const QString& why) {
    throw TBaseDataError(
        (registerShellExceptions(), tdek_OngeldigeParameter),
        QStringLiteral("%1, line %2: %3").arg(QDir::toNativeSeparators(file)).arg(line).arg(why));
}

// Filled with the case title, the saving with one decimal, the threshold with none and the
// commissioning year.
const QString kClimateBelow =
    tlLater("%1: the greenhouse gas saving of %2 % under the EU renewable energy directive is below the %3 % "
            "required of a plant starting operation in %4; its energy would not count towards the renewable "
            "targets nor earn support or quotas that require the saving.");
// The cases by the names of their result pages.
const char* const kCaseTitles[] = {tlLater("Electricity"), tlLater("Electricity with heat del."),
                                   tlLater("Biomethane"), tlLater("Biomethane with heat suppl.")};

// Filled with the quantity text, the project's value with unit, the file's price with unit, the
// file name and its date.
const QString kPriceFileAbove = tlLater("%1 %2 is more than half above %3, the price in the price "
                                        "file \"%4\" dated %5 the project started from.");
const QString kPriceFileBelow = tlLater(
    "%1 %2 is less than half of %3, the price in the price file \"%4\" dated %5 the project started from.");

// Decimals of a number as written ("0.03" has 2).
int writtenDecimals(const QString& text) {
    // Counts the characters after the first dot: "0.03" has its dot at 1 of 4 characters, giving 4
    // − 1 − 1 = 2; "12" has no dot and gives 0.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : static_cast<int>(text.size() - dot - 1);
}

// ---- measuring the project ----

// One figure of the project with what selects its row.
struct TMeasure {
    // Taken from kQuantities by id; rowFor and findingOf read it without a null test.
    const TQuantityDef* q;
    double value;
    // rowFor skips the band test entirely when this is NaN, so such a figure matches rows of any
    // band.
    double band;     // the size the bands measure (NaN when the quantity has none)
    // Compared case-insensitively with a row's key ahead of key, so a range written for one named
    // substrate wins over its type.
    QString name;    // a substrate's name (matched before its type)
    QString key;     // substrate type or country
    QString subject; // shown after the quantity's name, e.g. the substrate
    // The data path of the input to change, copied into the finding.
    QString path;
};

// Shorthand for the project's sub-object with the given definition id, which may be null.
TDataObj* objOf(TProject& project, int32_t def) {
    return project.getSubObjWithDefID(def);
}
// A missing object or value gives NaN, which add then drops, so an absent input produces no figure
// instead of a zero.
double num(TDataObj* obj, const char* xml) {
    if (!obj) return std::nan("");
    TAbstractDataValue* v = obj->getValueWithXML(QLatin1String(xml));
    return v ? v->getAsFloat() : std::nan("");
}
double num(TDataObj* obj, int32_t valID) {
    TAbstractDataValue* v = obj ? obj->getValueWithID(valID) : nullptr;
    return v ? v->getAsFloat() : std::nan("");
}
// True only when the value exists and reads as the integer 1; a missing option counts as off.
bool yes(TDataObj* obj, int32_t valID) {
    TAbstractDataValue* v = obj ? obj->getValueWithID(valID) : nullptr;
    return v && v->getAsInteger() == 1;
}

// The quantity is found by id here, so every id passed in must be one of kQuantities.
void add(std::vector<TMeasure>& out, const char* id, double value, const QString& path, double band = NAN,
         const QString& key = {}, const QString& name = {}, const QString& subject = {}) {
    // Skips NaN and infinities, so a figure built from any missing input or from a division by a
    // missing value is never checked.
    if (!std::isfinite(value)) return;
    out.push_back({quantityDef(QLatin1String(id)), value, band, name, key, subject, path});
}

// The substrate records the mix uses (a row with a supply), each once, with its path.
void measureSubstrates(TProject& project, std::vector<TMeasure>& out) {
    // Mix rows live in BiomassIn, the substrate records they refer to in AdminVars; without either
    // nothing is measured.
    TDataObj* biomass = objOf(project, defBiomassIn);
    TDataObj* admin = objOf(project, defAdminVars);
    if (!biomass || !admin) return;
    // One row list with its reference value, and the database list, XML name and type value of the
    // records it points at.
    struct TUse {
        int32_t rows, refVal, dbList;
        const char* dbXml;
        int32_t typeVal;
    };
    // The first entry is the manure pair, the second the co-substrate pair; only the manure pair
    // looks at animal numbers.
    const TUse uses[] = {
        {ldefSubstrateManureList, valSubstrateManureAdmRef, ldefAdmSubstrateManureList,
         "AdmSubstrateManureList", valAdmSubManureType_i},
        {ldefSubstrateCosubList, valSubstrateCosubAdmRef, ldefAdmSubstrateCosubList, "AdmSubstrateCosubList",
         valAdmSubCosubType_i},
    };
    for (const TUse& u : uses) {
        TDataObjList* rows = biomass->getListWithID(u.rows);
        TDataObjList* db = admin->getListWithID(u.dbList);
        // A missing list on either side skips that pair without affecting the other.
        if (!rows || !db) continue;
        // Records kept in order of first use, so a substrate used on several rows is measured
        // once.
        std::vector<TDataObj*> seen;
        std::vector<TDataObj*> withAnimals;
        for (int i = 0; i < rows->objCount(); ++i) {
            TDataObj* row = rows->obj(i);
            TAbstractDataValue* ref = row->getValueWithID(u.refVal);
            TDataObj* rec = ref ? ref->getAsReference() : nullptr;
            // A row counts only when its reference resolves and its supply is above 0; a NaN
            // supply fails the test too.
            if (!rec || !(num(row, valMsub_i) > 0)) continue;
            if (std::find(seen.begin(), seen.end(), rec) == seen.end()) seen.push_back(rec);
            // Manure per animal is checked only for records that some manure row pairs with a
            // positive animal number.
            if (u.rows == ldefSubstrateManureList && num(row, valNanimal) > 0 &&
                std::find(withAnimals.begin(), withAnimals.end(), rec) == withAnimals.end())
                withAnimals.push_back(rec);
        }
        for (TDataObj* rec : seen) {
            const int index = rec->indexInParentList();
            // The index in the database list is zero-based while the path is one-based: the third
            // record gives "AdminVars.AdmSubstrateManureList[3].".
            const QString base =
                QStringLiteral("AdminVars.%1[%2].").arg(QLatin1String(u.dbXml)).arg(index + 1);
            const QString name = rec->getValueWithID(valAdmName)->getAsString();
            const int type = rec->getValueWithID(u.typeVal)->getAsInteger();
            // Type values 1 to 4 pick a type key; any other value leaves the key empty, so only
            // rows keyed by the name or unkeyed rows can match.
            const QString key =
                type >= 1 && type <= 4 ? QLatin1String(kSubstrateTypeKeys[type - 1]) : QString();
            const double yieldOdm = num(rec, valAdmBiogasProd);
            // Both are stored as percentages and turned into fractions here.
            const double odm = num(rec, valAdmODM) / 100.0;
            const double ch4 = num(rec, valAdmCH4) / 100.0;
            const QString yieldPath = base + QStringLiteral("AdmBiogasProd");
            add(out, "biogas_yield_odm", yieldOdm, yieldPath, NAN, key, name, name);
            // Example: a yield of 600 Nm3/t ODM with 80 % in AdmODM gives 600 × 0.8 = 480; with 55
            // % in AdmCH4 the methane figures become 330 and 264.
            add(out, "biogas_yield_fm", yieldOdm * odm, yieldPath, NAN, key, name, name);
            add(out, "methane_yield_odm", yieldOdm * ch4, base + QStringLiteral("AdmCH4"), NAN, key, name,
                name);
            add(out, "methane_yield_fm", yieldOdm * odm * ch4, base + QStringLiteral("AdmCH4"), NAN, key,
                name, name);
            // The manure record's own production value is checked, not a figure derived from the
            // mix.
            if (std::find(withAnimals.begin(), withAnimals.end(), rec) != withAnimals.end())
                add(out, "manure_per_animal", num(rec, valAdmRELprod_i),
                    base + QStringLiteral("AdmRELprod_i"), NAN, key, name, name);
        }
    }
}

// Collects every figure the range table can check, each with the value, band and key that select
// its row; quantities whose inputs are missing or whose options are off are left out.
std::vector<TMeasure> measure(TProject& project) {
    std::vector<TMeasure> out;
    TDataObj* inst = objOf(project, defInstallationOut);
    TDataObj* expl = objOf(project, defExploitationOut);
    TDataObj* bioOut = objOf(project, defBiomassOut);
    TDataObj* admin = objOf(project, defAdminVars);
    TDataObj* energyIn = objOf(project, defEnergyIn);
    TDataObj* exploitIn = objOf(project, defExploitationIn);
    TDataObj* biomassIn = objOf(project, defBiomassIn);
    TDataObj* cashflow = objOf(project, defCashflowIn);

    // The CHP case: investment before the investment subsidy (which the total holds as a negative
    // amount), per installed kWe.
    const double engines = std::max(1.0, num(inst, "number_engine"));
    const double perEngine = num(inst, "Pchp_el");
    // num gives NaN for a missing engine count and std::max(1.0, NaN) yields 1.0, so a missing or
    // zero count counts as one engine; a missing power makes kWe NaN and the whole CHP block is
    // skipped.
    const double kWe = engines * perEngine;
    if (kWe > 0) {
        // std::min(0.0, …) keeps only a negative subsidy (a NaN or positive one counts as 0), and
        // subtracting it adds it back: a total of 900 000 with a subsidy of −100 000 gives 1 000
        // 000, and over 2 × 250 kWe that is 2 000 EUR/kWe.
        const double gross = num(inst, "Total_CHP") - std::min(0.0, num(inst, "Subsidy_CHP"));
        add(out, "specific_investment_chp", gross / kWe, QStringLiteral("InstallationOut.Total_CHP"), kWe);
        // The efficiencies are banded by the power of one engine, the specific investment by the
        // total of all engines.
        add(out, "chp_efficiency_el", num(inst, "PEReff_chp_elec"),
            QStringLiteral("InstallationOut.PEReff_chp_elec"), perEngine);
        add(out, "chp_efficiency_th", num(inst, "PEReff_chp_therm"),
            QStringLiteral("InstallationOut.PEReff_chp_therm"), perEngine);
        const double elProd = num(inst, "Electric_energy_prod_CHP");
        // Guarded so a zero production gives no share; for example 100 used of 2 000 produced
        // gives 5 %.
        if (elProd > 0)
            add(out, "own_electricity_share", 100.0 * num(inst, "Electric_energy_use_CHP") / elProd,
                QStringLiteral("InstallationOut.Electric_energy_use_CHP"));
        const double heatProd = num(inst, "Heat_prod_CHP");
        if (heatProd > 0)
            add(out, "own_heat_share", 100.0 * num(inst, "Thermal_energy_use_CHP") / heatProd,
                QStringLiteral("InstallationOut.Thermal_energy_use_CHP"));
        add(out, "full_load_hours", num(admin, valAdmTchp), QStringLiteral("AdminVars.AdmTchp"));
        const double investment = num(expl, "chp_investment");
        // The three yearly costs as a percentage of the CHP investment; a NaN in any of them drops
        // the figure in add.
        if (investment > 0)
            add(out, "operating_cost_share",
                100.0 *
                    (num(expl, "out_maintenance_chp") + num(expl, "out_personnel_cost_chp") +
                     num(expl, "out_insurance_chp")) /
                    investment,
                QStringLiteral("ExploitationOut.out_maintenance_chp"));
    }
    // The upgrading cost is measured per Nm3/h of biogas flow only when upgrading is switched on,
    // and the flow also serves as its band.
    if (yes(energyIn, valApply_upgrade)) {
        const double flow = num(inst, "flow_biogas_total");
        if (flow > 0)
            add(out, "specific_investment_upgrading", num(inst, "Gas_upgrade_Biomethane") / flow,
                QStringLiteral("InstallationOut.Gas_upgrade_Biomethane"), flow);
    }
    measureSubstrates(project, out);
    add(out, "organic_loading_rate", num(bioOut, valUtilisation_of_digester),
        QStringLiteral("BiomassOut.Utilisation_of_digester"));
    add(out, "retention_time", num(biomassIn, valtrt_user), QStringLiteral("BiomassIn.trt_user"));

    TAbstractDataValue* countryValue =
        exploitIn ? exploitIn->getValueWithID(valfinancial_aspects_country) : nullptr;
    // A project without the country value is treated as country 1, the first of kCountryKeys;
    // values outside 1 to 8 give an empty key, leaving only unkeyed price rows.
    const int country = countryValue ? countryValue->getAsInteger() : 1;
    const QString countryKey =
        country >= 1 && country <= 8 ? QLatin1String(kCountryKeys[country - 1]) : QString();
    add(out, "price_electricity_sale", num(exploitIn, valenergy_production_relpriceelec),
        QStringLiteral("ExploitationIn.energy_production_relpriceelec"), NAN, countryKey);
    add(out, "price_electricity_purchase", num(exploitIn, valenergy_use_relcost_elec),
        QStringLiteral("ExploitationIn.energy_use_relcost_elec"), NAN, countryKey);
    // The heat and biomethane prices are checked only when their options are on; the two
    // electricity prices always are.
    if (yes(energyIn, valApply_heat))
        add(out, "price_heat_sale", num(exploitIn, valenergy_production_relpricetherm),
            QStringLiteral("ExploitationIn.energy_production_relpricetherm"), NAN, countryKey);
    if (yes(energyIn, valApply_upgrade))
        add(out, "price_biomethane_sale", num(exploitIn, valenergy_production_relpricebiometh),
            QStringLiteral("ExploitationIn.energy_production_relpricebiometh"), NAN, countryKey);
    add(out, "interest_rate", num(exploitIn, valfinancial_aspects_perinterest),
        QStringLiteral("ExploitationIn.financial_aspects_perinterest"));
    add(out, "inflation", num(cashflow, valPERinfl), QStringLiteral("CashflowIn.PERinfl"));
    add(out, "escalation_energy", num(cashflow, valPERescEnergy), QStringLiteral("CashflowIn.PERescEnergy"));
    add(out, "escalation_biomass", num(cashflow, valPERescBiomass),
        QStringLiteral("CashflowIn.PERescBiomass"));
    add(out, "escalation_digestate", num(cashflow, valPERescDigBiomass),
        QStringLiteral("CashflowIn.PERescDigBiomass"));
    return out;
}

// The row for a figure: of the quantity's rows whose band holds it, the one keyed by the substrate's
// name, else by its key (type, country), else an unkeyed one; the first in the table of each kind.
const TRangeRow* rowFor(const TRangeTable& table, const TMeasure& m) {
    const TRangeRow* byName = nullptr;
    const TRangeRow* byKey = nullptr;
    const TRangeRow* any = nullptr;
    for (const TRangeRow& r : table.rows) {
        if (r.quantity != QLatin1String(m.q->id)) continue;
        if (!std::isnan(m.band) && !(m.band >= r.from && m.band < r.to)) continue;
        if (r.key.isEmpty()) {
            if (!any) any = &r;
        } else if (!m.name.isEmpty() && r.key.compare(m.name, Qt::CaseInsensitive) == 0) {
            if (!byName) byName = &r;
        } else if (!m.key.isEmpty() && r.key.compare(m.key, Qt::CaseInsensitive) == 0) {
            if (!byKey) byKey = &r;
        }
    }
    return byName ? byName : byKey ? byKey : any;
}

// Formats with the user's number settings, so separators follow the user, not the table.
QString fmt(double v, int decimals) {
    return formatFloat(v, decimals, gUserFormatSettings);
}

QString displayUnit(const TQuantityDef& q, bool pln) {
    QString unit = QLatin1String(q.unit);
    // Only money quantities change, and only the text: "EUR/kWh" becomes "PLN/kWh".
    if (pln && q.money) unit.replace(QLatin1String("EUR"), QLatin1String("PLN"));
    return unit;
}

// What the range was published for: the band, the substrate or the country, else the quantity's scope.
QString scopeText(const TQuantityDef& q, const TRangeRow& r) {
    const QString noun = tl(QLatin1String(q.scope));
    const QString unit = QLatin1String(q.band);
    // A band starting at 0 or below, or without a from, is shown as open below.
    const bool lowOpen = std::isinf(r.from) || r.from <= 0;
    const bool highOpen = std::isinf(r.to);
    // Band text is used only when the quantity has bands and at least one end is bounded; a row
    // with neither cell falls through to the key or the scope.
    if (*q.band && !(lowOpen && highOpen)) {
        // QString::number writes the shortest form, so a bound of 500 is shown with no decimals
        // and 0.5 with one.
        const QString from = fmt(r.from, writtenDecimals(QString::number(r.from)));
        const QString to = fmt(r.to, writtenDecimals(QString::number(r.to)));
        // Example: a row from 0 to 500 for specific investment reads "plants below 500 kWe".
        if (lowOpen) return tl(QStringLiteral("%1 below %2 %3")).arg(noun, to, unit);
        if (highOpen) return tl(QStringLiteral("%1 of %2 %3 and more")).arg(noun, from, unit);
        return tl(QStringLiteral("%1 from %2 to %3 %4")).arg(noun, from, to, unit);
    }
    if (!r.key.isEmpty()) return tl(r.key);
    return noun;
}

TFinding findingOf(const TMeasure& m, const TRangeRow& r, double currency, bool pln) {
    const TQuantityDef& q = *m.q;
    TFinding f;
    f.severity = r.severity;
    f.quantity = QLatin1String(q.id);
    f.quantityText = tl(QLatin1String(q.name));
    if (!m.subject.isEmpty()) f.quantityText += QStringLiteral(" (%1)").arg(m.subject);
    // The row's low and high are in EUR for money quantities; multiplying by the project currency
    // per euro puts them in the unit the value is written in.
    const double scale = q.money ? currency : 1.0;
    f.value = m.value;
    f.low = r.low * scale;
    f.high = r.high * scale;
    f.unit = displayUnit(q, pln);
    f.source = r.source;
    f.date = r.date;
    f.path = m.path;
    f.pageID = q.pageID;
    // The figure with at least the range's decimals, more when it would read as one of the bounds.
    const bool above = m.value > f.high;
    const double bound = above ? f.high : f.low;
    int decimals = r.decimals;
    // Example: a range of 0.08–0.15 has 2 decimals; a value of 0.1503 reads "0.15" like the high
    // bound, then "0.150" like "0.150", and at 4 decimals "0.1503" differs, so it is shown with 4.
    // Six decimals is the limit.
    while (decimals < 6 && fmt(f.value, decimals) == fmt(bound, decimals))
        ++decimals;
    const int rangeDecimals = r.decimals;
    const QString value = fmt(f.value, decimals) + QLatin1Char(' ') + f.unit;
    // The range is shown with the decimals written in the table, joined by an en dash.
    const QString range =
        fmt(f.low, rangeDecimals) + QChar(0x2013) + fmt(f.high, rangeDecimals) + QLatin1Char(' ') + f.unit;
    const QString sentence = above ? tl(QStringLiteral("%1 %2 is above the range %3 published for %4 (%5)."))
                                   : tl(QStringLiteral("%1 %2 is below the range %3 published for %4 (%5)."));
    // The sentence names the row's source, and its scope comes from scopeText; the quantity's
    // advice follows.
    f.text = sentence.arg(f.quantityText, value, range, scopeText(q, r), r.source) + QLatin1Char(' ') +
             tl(QLatin1String(q.advice));
    return f;
}

// The project's energy prices against the price file it started from: a price below half or above
// one and a half times the file's is a note naming the file and its date. The file's figures are in
// the project's currency (a Polish price file holds PLN). Nothing is said when the project names no
// price file, the file cannot be found, or it gives no price above 0.
void priceFileFindings(TProject& project, bool pln, std::vector<TFinding>& out) {
    // The name is looked up by findPriceFile; when it returns nothing the check ends silently.
    const QString name = project.getValueWithID(valPriceFileName)->getAsString();
    const std::optional<TPriceFile> prices = findPriceFile(name);
    if (!prices) return;
    TDataObj* exploitIn = objOf(project, defExploitationIn);
    TDataObj* energyIn = objOf(project, defEnergyIn);
    struct TCompared {
        const char* quantity;
        int32_t valID;
        const char* path;
        bool applies;
    };
    // Each of the four project prices with its data path, which is also the key the price file is
    // asked for; heat and biomethane apply only when their options are on.
    const TCompared compared[] = {
        {"price_electricity_sale", valenergy_production_relpriceelec,
         "ExploitationIn.energy_production_relpriceelec", true},
        {"price_electricity_purchase", valenergy_use_relcost_elec, "ExploitationIn.energy_use_relcost_elec",
         true},
        {"price_heat_sale", valenergy_production_relpricetherm,
         "ExploitationIn.energy_production_relpricetherm", yes(energyIn, valApply_heat)},
        {"price_biomethane_sale", valenergy_production_relpricebiometh,
         "ExploitationIn.energy_production_relpricebiometh", yes(energyIn, valApply_upgrade)},
    };
    const QString date = prices->fDate.toString(Qt::ISODate);
    for (const TCompared& c : compared) {
        const std::optional<double> ref = prices->price(QLatin1String(c.path));
        const double value = num(exploitIn, c.valID);
        // A price that does not apply, a file price that is missing, zero or negative, or a
        // project value that is not finite is passed over.
        if (!c.applies || !ref || !(*ref > 0) || !std::isfinite(value)) continue;
        // No currency scaling is applied, since the file already holds the project's currency.
        const double low = *ref * (1 - kPriceFileTolerance);
        const double high = *ref * (1 + kPriceFileTolerance);
        // The band is inclusive at both ends, so a value exactly at a limit gives no note.
        if (value >= low && value <= high) continue;
        const TQuantityDef& q = *quantityDef(QLatin1String(c.quantity));
        TFinding f;
        f.kind = QStringLiteral("price-file");
        f.severity = TFindingSeverity::Note;
        f.quantity = QLatin1String(q.id);
        f.quantityText = tl(QLatin1String(q.name));
        f.value = value;
        f.low = low;
        f.high = high;
        f.unit = displayUnit(q, pln);
        f.source = prices->fName;
        f.date = date;
        f.path = QLatin1String(c.path);
        f.pageID = q.pageID;
        // Starts at 2 decimals and adds more while the two prices read alike or the file's price
        // would read as zero: a file price of 0.004 against 0.009 reads "0.00" at 2 and "0.004"
        // against "0.009" at 3.
        int decimals = 2;
        while (decimals < 6 &&
               (fmt(value, decimals) == fmt(*ref, decimals) || fmt(*ref, decimals) == fmt(0, decimals)))
            ++decimals;
        f.text = tl(value > high ? kPriceFileAbove : kPriceFileBelow)
                     .arg(f.quantityText, fmt(value, decimals) + QLatin1Char(' ') + f.unit,
                          fmt(*ref, decimals) + QLatin1Char(' ') + f.unit, prices->fName,
                          readerDateText(prices->fDate)) +
                 QLatin1Char(' ') + tl(QLatin1String(q.advice));
        out.push_back(std::move(f));
    }
}

// The table, its loaded flag and its problems are three function-local statics shared by
// currentRangeTable, currentRangeProblems and setCurrentRangeTable; the separate flag stops an
// empty table from being reloaded on every call.
TRangeTable& runTable() {
    static TRangeTable table;
    return table;
}
bool& runTableLoaded() {
    static bool loaded = false;
    return loaded;
}
QStringList& runProblems() {
    static QStringList problems;
    return problems;
}

} // namespace

// Anything other than Warning is named "note".
QString severityName(TFindingSeverity severity) {
    return severity == TFindingSeverity::Warning ? QStringLiteral("warning") : QStringLiteral("note");
}

// Parses and validates a range table; the first bad row, or a missing header column, throws
// through tableError, so a table is either wholly accepted or not returned at all.
TRangeTable parseRangeTable(const QString& text, const QString& fileName) {
    const TCsvTable csv = parseCsv(text, fileName);
    const QStringList needed = {QStringLiteral("quantity"), QStringLiteral("key"),
                                QStringLiteral("from"),     QStringLiteral("to"),
                                QStringLiteral("low"),      QStringLiteral("high"),
                                QStringLiteral("unit"),     QStringLiteral("severity"),
                                QStringLiteral("source"),   QStringLiteral("date")};
    std::vector<int> col;
    for (const QString& name : needed) {
        const int c = static_cast<int>(csv.fHeader.indexOf(name));
        if (c < 0) tableError(fileName, 1, QStringLiteral("the header has no column \"%1\"").arg(name));
        col.push_back(c);
    }
    TRangeTable table;
    table.file = fileName;
    for (const auto& row : csv.fRows) {
        // Named copies, not a structured binding: the lambdas below capture them.
        const int line = row.first;
        const QStringList& cells = row.second;
        // cell(i) indexes the needed list, not the file; QStringList::value gives an empty string
        // for a row shorter than the header, so absent cells read as empty.
        const auto cell = [&](int i) { return cells.value(col[static_cast<size_t>(i)]).trimmed(); };
        // An empty optional cell gives the supplied default; any other text must parse as a finite
        // number, and the error names the column through needed[i].
        const auto number = [&](int i, bool optional, double empty) {
            const QString t = cell(i);
            if (t.isEmpty() && optional) return empty;
            bool ok = false;
            const double v = t.toDouble(&ok);
            if (!ok || !std::isfinite(v))
                tableError(fileName, line, QStringLiteral("\"%1\" is no number (%2)").arg(t, needed[i]));
            return v;
        };
        TRangeRow r;
        r.line = line;
        r.quantity = cell(0);
        const TQuantityDef* q = quantityDef(r.quantity);
        if (!q) tableError(fileName, line, QStringLiteral("unknown quantity \"%1\"").arg(r.quantity));
        r.key = cell(1);
        // Keys are checked against the quantity's key kind: none for unkeyed quantities, and for
        // prices one of kCountryKeys spelled exactly; substrate keys are free text because they
        // may be substrate names.
        if (q->keyKind == kkNone && !r.key.isEmpty())
            tableError(fileName, line, QStringLiteral("%1 takes no key").arg(r.quantity));
        if (q->keyKind == kkCountry && !r.key.isEmpty() &&
            std::none_of(std::begin(kCountryKeys), std::end(kCountryKeys),
                         [&](const char* k) { return r.key == QLatin1String(k); }))
            tableError(fileName, line, QStringLiteral("unknown country \"%1\"").arg(r.key));
        // Missing bounds become −∞ and +∞, so an unbanded row covers every band.
        r.from = number(2, true, -std::numeric_limits<double>::infinity());
        r.to = number(3, true, std::numeric_limits<double>::infinity());
        if ((!cell(2).isEmpty() || !cell(3).isEmpty()) && !*q->band)
            tableError(fileName, line, QStringLiteral("%1 has no size bands").arg(r.quantity));
        // Also rejects equal bounds: from 500 to 500 would hold no size, since rowFor's test
        // excludes to.
        if (!(r.from < r.to)) tableError(fileName, line, QStringLiteral("from is not below to"));
        r.low = number(4, false, 0);
        r.high = number(5, false, 0);
        if (r.low > r.high) tableError(fileName, line, QStringLiteral("low is above high"));
        // The larger count of written decimals of low and high: "5" and "7.5" give 1, "0.08" and
        // "0.15" give 2.
        r.decimals = std::max(writtenDecimals(cell(4)), writtenDecimals(cell(5)));
        if (cell(6) != QLatin1String(q->unit))
            tableError(fileName, line,
                       QStringLiteral("the unit of %1 is \"%2\", not \"%3\"")
                           .arg(r.quantity, QLatin1String(q->unit), cell(6)));
        // Severity must be written exactly in lower case; any other text stops the table.
        if (cell(7) == QLatin1String("warning"))
            r.severity = TFindingSeverity::Warning;
        else if (cell(7) == QLatin1String("note"))
            r.severity = TFindingSeverity::Note;
        else
            tableError(fileName, line,
                       QStringLiteral("severity is warning or note, not \"%1\"").arg(cell(7)));
        r.source = cell(8);
        r.date = cell(9);
        if (r.source.isEmpty() || r.date.isEmpty())
            tableError(fileName, line, QStringLiteral("every range needs its source and date"));
        table.rows.push_back(std::move(r));
    }
    return table;
}

// Reads the ranges file from each folder in turn; each file that parses replaces the result so
// far, so the last folder with a valid file wins. A file that cannot be read or parsed is logged
// and added to problems, and the result from earlier folders stays.
TRangeTable loadRangeTable(const QStringList& folders, QStringList* problems) {
    TRangeTable result;
    for (const QString& folder : folders) {
        const QString file = QDir(folder).filePath(kRangesFolder + QLatin1Char('/') + kRangesFileName);
        // QDir("") would mean the current directory, so an empty folder is skipped rather than
        // searched.
        if (folder.isEmpty() || !QFileInfo::exists(file)) continue;
        try {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                throw TBaseDataError((registerShellExceptions(), tdek_OngeldigeParameter),
                                     QStringLiteral("%1 cannot be read: %2")
                                         .arg(QDir::toNativeSeparators(file), f.errorString()));
            QByteArray bytes = f.readAll();
            // A UTF-8 byte order mark would otherwise end up in the first header name and make the
            // "quantity" column appear missing.
            if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
            result = parseRangeTable(QString::fromUtf8(bytes), file);
        } catch (const TBaseDataError& e) {
            const QString why = e.text();
            logInfo(lmk_logWarning, QStringLiteral("The plausibility ranges are not used: %1").arg(why));
            if (problems) problems->append(why);
        }
    }
    return result;
}

// The program folder first and the data folder second, so a valid table in the data folder takes
// precedence.
QStringList rangeFolders() {
    return {gDirs().fProgramDir, gDirs().fDataDir};
}

const TRangeTable& currentRangeTable() {
    // Loads at most once per run; problems are cleared first so they describe only this load.
    if (!runTableLoaded()) {
        runProblems().clear();
        runTable() = loadRangeTable(rangeFolders(), &runProblems());
        runTableLoaded() = true;
    }
    return runTable();
}

const QStringList& currentRangeProblems() {
    // Called for its side effect of loading the table and filling the problems.
    currentRangeTable();
    return runProblems();
}

// Marking the table loaded keeps a later currentRangeTable call from replacing it with one read
// from disk.
void setCurrentRangeTable(TRangeTable table, QStringList problems) {
    runTable() = std::move(table);
    runProblems() = std::move(problems);
    runTableLoaded() = true;
}

// For each case whose option is on, warns when the saving under the renewable energy directive is
// below the threshold of the plant's commissioning year.
std::vector<TFinding> climateFindings(TProject& project) {
    std::vector<TFinding> out;
    TDataObj* energyIn = objOf(project, defEnergyIn);
    // Index by case: electricity always applies, the heat case needs heat delivery, and both
    // biomethane cases need upgrading.
    const bool options[] = {true, yes(energyIn, valApply_heat), yes(energyIn, valApply_upgrade),
                            yes(energyIn, valApply_upgrade)};
    for (int c = 0; c < 4; ++c) {
        const TClimateFigures f = climateFiguresOf(project, c);
        // The figures are computed for all four cases; a case is passed over when its option is
        // off, the directive does not apply, there is no positive threshold, or the saving reaches
        // it.
        if (!options[c] || !f.redApplies() || !(f.threshold > 0) || f.saving >= f.threshold) continue;
        TFinding finding;
        finding.kind = QStringLiteral("climate");
        finding.severity = TFindingSeverity::Warning;
        finding.quantity = QStringLiteral("red_saving");
        finding.quantityText = tl(QLatin1String(kCaseTitles[c]));
        finding.value = f.saving;
        // Low and high are both the threshold, so the finding reads as a single limit.
        finding.low = f.threshold;
        finding.high = f.threshold;
        finding.unit = QStringLiteral("%");
        finding.source = QStringLiteral("Directive (EU) 2018/2001, Art. 29(10)");
        // The case's suffix from kCaseNames is appended, giving each case its own data path.
        finding.path = QStringLiteral("ExploitationOut.red_saving") +
                       QLatin1String(kCaseNames[static_cast<size_t>(c)].exploit);
        finding.pageID = fpClimate;
        // Example: a saving of 72.4 against a threshold of 80 is shown as "72.4 %" and "80 %" with
        // the commissioning year.
        finding.text = tl(kClimateBelow)
                           .arg(finding.quantityText, fmt(f.saving, 1), fmt(f.threshold, 0),
                                QString::number(commissioningYear(project)));
        out.push_back(finding);
    }
    return out;
}

std::vector<TFinding> checkProject(TProject& project, const TRangeTable& table) {
    std::vector<TFinding> findings;
    // The table's money bounds are in EUR; a factor of 0.25 gives 4 project units per euro, so a
    // bound of 0.10 EUR/kWh becomes 0.40. Any factor other than 1 is shown in PLN.
    const double currency = 1.0 / currencyFactor(project); // project currency per euro
    const bool pln = currency != 1.0;
    // An empty table skips the range checks, but the price file comparison below still runs;
    // climate findings are not part of this result.
    if (!table.rows.empty())
        for (const TMeasure& m : measure(project)) {
            const TRangeRow* r = rowFor(table, m);
            // The range is inclusive at both ends, and a figure without a matching row is not
            // reported.
            if (!r || (m.value >= r->low * (m.q->money ? currency : 1.0) &&
                       m.value <= r->high * (m.q->money ? currency : 1.0)))
                continue;
            findings.push_back(findingOf(m, *r, currency, pln));
        }
    priceFileFindings(project, pln, findings);
    return findings;
}

// Uses the table cached for the run, loading it on first use.
std::vector<TFinding> checkProject(TProject& project) {
    return checkProject(project, currentRangeTable());
}

} // namespace fmx

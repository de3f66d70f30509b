// The risk analysis on the shipped templates: statistics on known samples, tornado ends that equal a
// calculation through the data model, limits, bad ranges, failed runs and reproducible draws.
#include "../project/files_project_fixture.h"

#include "risk_analysis.h"
#include "risk_output.h"
#include "risk_stats.h"

#include "project_files.h"
#include "value_paths.h"

#include <cmath>
#include <limits>

namespace fmxtest {
namespace {

const QString kShipped = QStringLiteral(FMX_SHIPPED_PROGRAM_DIR "/");
const QString kDefault = QStringLiteral("Default project template");
const QString kPolish = QStringLiteral("PL project template");

// ---- statistics ----

TEST(RiskStats, PercentilesInterpolateBetweenOrderStatistics) {
    const std::vector<double> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const double inf = std::numeric_limits<double>::infinity();
    struct TCase {
        std::vector<double> sorted;
        double p, expected;
    };
    const TCase cases[] = {
        {ten, 0.1, 1.9},      {ten, 0.5, 5.5},        {ten, 0.9, 9.1},       {ten, 0.0, 1},
        {ten, 1.0, 10},       {{42}, 0.9, 42},        {{-5, 5}, 0.25, -2.5}, {{1, inf}, 0, 1},
        {{1, inf}, 0.5, inf}, {{inf, inf}, 0.5, inf},
    };
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(percentileOfSorted(c.sorted, c.p), c.expected)
            << "p " << c.p << " of " << c.sorted.size();
    EXPECT_TRUE(std::isnan(percentileOfSorted({}, 0.5)));

    EXPECT_DOUBLE_EQ(shareAboveZero({-1, 0, 2, 3}), 0.5) << "zero is not positive";
    EXPECT_DOUBLE_EQ(meanOf({-1, 0, 2, 3}), 1.0);
    EXPECT_TRUE(std::isnan(shareAboveZero({})));
}

TEST(RiskStats, TriangularQuantileHasTheDistributionsShape) {
    struct TCase {
        double low, mode, high;
    };
    for (const TCase& t : {TCase{0, 1, 4}, TCase{-100, 120, 1000}, TCase{2, 2, 3}, TCase{1, 5, 5}}) {
        SCOPED_TRACE(t.low);
        EXPECT_DOUBLE_EQ(triangularQuantile(0, t.low, t.mode, t.high), t.low);
        EXPECT_DOUBLE_EQ(triangularQuantile(1, t.low, t.mode, t.high), t.high);
        EXPECT_NEAR(triangularQuantile((t.mode - t.low) / (t.high - t.low), t.low, t.mode, t.high), t.mode,
                    1e-9);
        // The mean over an even grid of probabilities is the distribution's mean (low + mode + high) / 3.
        const int n = 100000;
        double sum = 0, previous = -std::numeric_limits<double>::infinity();
        bool rising = true;
        for (int k = 0; k < n; ++k) {
            const double x = triangularQuantile((k + 0.5) / n, t.low, t.mode, t.high);
            rising = rising && x >= previous;
            previous = x;
            sum += x;
        }
        EXPECT_TRUE(rising);
        EXPECT_NEAR(sum / n, (t.low + t.mode + t.high) / 3, 1e-4 * (t.high - t.low));
    }
    EXPECT_EQ(triangularQuantile(0.7, 3, 3, 3), 3) << "a fixed driver";
}

TEST(RiskStats, UniformDrawsLieInTheHalfOpenInterval) {
    TRiskGenerator g(7);
    double lowest = 1, highest = 0;
    for (int i = 0; i < 100000; ++i) {
        const double u = riskUniform(g);
        lowest = std::min(lowest, u);
        highest = std::max(highest, u);
    }
    EXPECT_GE(lowest, 0.0);
    EXPECT_LT(highest, 1.0);
    EXPECT_LT(lowest, 0.001);
    EXPECT_GT(highest, 0.999);
}

// ---- the analysis on shipped templates ----

class RiskTest : public ProgramFolderTest {
protected:
    QString programDir() const override { return kShipped; }

    std::unique_ptr<TProject> newProject(const QString& name) {
        std::unique_ptr<TProject> p = createProject(projectTemplateDir(), name, kDefaultSubsidyName);
        EXPECT_TRUE(p) << takeMessages().join(QLatin1Char(' ')).toStdString();
        return p;
    }
    static double npv(TProject& p, int c) {
        return p.getSubObjWithDefID(defFinanceOut)
            ->getSubObjWithXML(QLatin1String(kCaseNames[c].finance))
            ->getValueWithXML(QStringLiteral("finance_npv"))
            ->getAsFloat();
    }
    // The project's net present values after the edits, calculated through the data model as
    // `fermalux-cli calc --set` does; NaN when the calculation fails.
    std::array<double, 4> calcWithEdits(const QString& templateName, const QStringList& edits) {
        std::array<double, 4> out{};
        out.fill(std::nan(""));
        std::unique_ptr<TProject> p = newProject(templateName);
        if (!p) return out;
        withRecalcSuspended(p.get(), [&] {
            for (const QString& e : edits) {
                const int eq = e.indexOf(QLatin1Char('='));
                setValueText(findValueByPath(p.get(), e.left(eq)), e.mid(eq + 1), e.left(eq));
            }
        });
        takeMessages();
        if (!calcWithReason(*p)) return out;
        for (int c = 0; c < 4; ++c)
            out[static_cast<size_t>(c)] = npv(*p, c);
        return out;
    }
};

TEST_F(RiskTest, TornadoEndsAreExactlyWhatTheCalculationGivesWithTheDriversEdits) {
    // The Polish template converts every amount of money on the way in and out; a German user types
    // decimal commas.
    const std::pair<QString, QLocale> runs[] = {{kDefault, QLocale::c()},
                                                {kPolish, QLocale::c()},
                                                {kDefault, QLocale(QLocale::German, QLocale::Germany)}};
    for (const auto& [name, locale] : runs) {
        SCOPED_TRACE(name.toStdString() + " " + locale.name().toStdString());
        initFormatSettings(locale);
        std::unique_ptr<TProject> p = newProject(name);
        ASSERT_TRUE(p);
        const std::vector<TRiskDriver> drivers =
            riskDrivers(*p, {{QStringLiteral("InstallationIn.INVuser_amount"), -50000, 250000},
                             {QStringLiteral("BiomassIn.SubstrateCosubList[1].Msub_i"), 100, 20000},
                             {QStringLiteral("BiomassIn.trt_user"), 30, 90}});
        ASSERT_GE(drivers.size(), 11u);
        const TRiskResult r = runRiskAnalysis(*p, drivers, TRiskOptions{1, 1});
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(r.cases[static_cast<size_t>(c)].deterministicNpv, npv(*p, c))
                << "at the project's values";
        for (size_t d = 0; d < drivers.size(); ++d) {
            SCOPED_TRACE(drivers[d].name.toStdString());
            const std::array<double, 4> low = calcWithEdits(name, drivers[d].edits(drivers[d].low));
            const std::array<double, 4> high = calcWithEdits(name, drivers[d].edits(drivers[d].high));
            for (size_t c = 0; c < 4; ++c) {
                const auto bar =
                    std::find_if(r.cases[c].tornado.begin(), r.cases[c].tornado.end(),
                                 [&](const TRiskTornadoBar& b) { return b.driver == static_cast<int>(d); });
                ASSERT_NE(bar, r.cases[c].tornado.end());
                EXPECT_EQ(bar->npvLow, low[c]) << kCaseNames[c].finance;
                EXPECT_EQ(bar->npvHigh, high[c]) << kCaseNames[c].finance;
            }
        }
        for (const TRiskCaseResult& cr : r.cases)
            for (size_t i = 1; i < cr.tornado.size(); ++i)
                EXPECT_GE(cr.tornado[i - 1].span(), cr.tornado[i].span()) << "largest span first";
        EXPECT_EQ(drivers.front().edits(drivers.front().low).join(QString()).contains(QLatin1Char(',')),
                  locale != QLocale::c())
            << "edits are typed in the user's format";
    }
    initFormatSettings(QLocale::c());
}

TEST_F(RiskTest, AnalysisLeavesTheProjectAndTheEnginesRecordsAlone) {
    std::unique_ptr<TProject> p = newProject(kDefault);
    ASSERT_TRUE(p);
    const uint32_t before = p->calcDataChecksum(0);
    const double engineNpv = gUserData.finance_npv_chp;
    const double engineYield = gAdminVars.Substrates[0].BiogasProd;
    const TRiskResult r = runRiskAnalysis(*p, riskDrivers(*p, {}), TRiskOptions{50, 3});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(p->calcDataChecksum(0), before);
    EXPECT_EQ(gUserData.finance_npv_chp, engineNpv);
    EXPECT_EQ(gAdminVars.Substrates[0].BiogasProd, engineYield);
}

TEST_F(RiskTest, TheSameSeedGivesTheSameFiguresAndAnotherSeedOthers) {
    std::unique_ptr<TProject> p = newProject(kDefault);
    ASSERT_TRUE(p);
    const std::vector<TRiskDriver> drivers = riskDrivers(*p, {});
    const QString a = riskResultAsJson(runRiskAnalysis(*p, drivers, TRiskOptions{300, 42}));
    const QString b = riskResultAsJson(runRiskAnalysis(*p, drivers, TRiskOptions{300, 42}));
    const TRiskResult other = runRiskAnalysis(*p, drivers, TRiskOptions{300, 43});
    EXPECT_EQ(a, b);
    EXPECT_NE(a, riskResultAsJson(other));

    // The spread is a spread: P10 <= P50 <= P90 around the project's value.
    for (const TRiskCaseResult& cr : other.cases) {
        EXPECT_EQ(cr.npvSorted.size(), 300u);
        EXPECT_LT(cr.npvP10, cr.npvP50);
        EXPECT_LT(cr.npvP50, cr.npvP90);
        EXPECT_GT(cr.deterministicNpv, cr.npvP10 - 1);
        EXPECT_LT(cr.deterministicNpv, cr.npvP90 + 1);
        EXPECT_LE(cr.paybackP10, cr.paybackP50);
        EXPECT_LE(cr.paybackP50, cr.paybackP90);
    }
}

TEST_F(RiskTest, FailedRunsAreCountedAndLeftOutOfTheFigures) {
    std::unique_ptr<TProject> p = newProject(kDefault);
    ASSERT_TRUE(p);
    const double peak = p->getSubObjWithDefID(defEnergyIn)->getValueWithID(valPheatdeliv_peak)->getAsFloat();
    ASSERT_EQ(peak, 120) << "the template's peak heat demand";
    // A negative peak heat demand makes the pipe sizing fail: share of such runs for the triangular
    // distribution (-300, 120, 400) is 300^2 / (700 * 420).
    const std::vector<TRiskDriver> drivers =
        riskDrivers(*p, {{QStringLiteral("EnergyIn.Pheatdeliv_peak"), -300, 400}});
    const int runs = 2000;
    const TRiskResult r = runRiskAnalysis(*p, drivers, TRiskOptions{runs, 5});
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(static_cast<double>(r.failedRuns) / runs, 300.0 * 300 / (700 * 420), 0.04);
    EXPECT_FALSE(r.firstFailure.isEmpty());
    EXPECT_TRUE(r.rangeFailure.startsWith(QStringLiteral("With \"EnergyIn.Pheatdeliv_peak\" at -300 the "
                                                         "calculation fails: ")))
        << r.rangeFailure.toStdString();
    for (const TRiskCaseResult& cr : r.cases) {
        EXPECT_EQ(cr.npvSorted.size(), static_cast<size_t>(runs - r.failedRuns));
        const auto bar = std::find_if(cr.tornado.begin(), cr.tornado.end(), [&](const TRiskTornadoBar& b) {
            return b.driver == static_cast<int>(drivers.size() - 1);
        });
        ASSERT_NE(bar, cr.tornado.end());
        EXPECT_TRUE(std::isnan(bar->npvLow)) << "the low end fails";
        EXPECT_FALSE(std::isnan(bar->npvHigh));
        EXPECT_EQ(bar, cr.tornado.end() - 1) << "a failed bar sorts last";
    }
    const QString json = riskResultAsJson(r);
    EXPECT_TRUE(json.contains(QStringLiteral("\"failed_runs\": %1").arg(r.failedRuns)));
    EXPECT_TRUE(json.contains(QStringLiteral("\"npv_low\": null")));
}

// When not one run completes there are no figures: the result says so with the first failure.
TEST_F(RiskTest, AnAnalysisWhoseEveryRunFailsIsNoResult) {
    std::unique_ptr<TProject> p = newProject(kDefault);
    ASSERT_TRUE(p);
    const std::vector<TRiskDriver> drivers =
        riskDrivers(*p, {{QStringLiteral("EnergyIn.Pheatdeliv_peak"), -300, 400}});
    // Only this driver, one run, and a seed whose draw falls below zero (the triangular distribution's
    // low branch: u * 700 < 420 and the value -300 + sqrt(u * 700 * 420) < 0).
    const std::vector<TRiskDriver> one{drivers.back()};
    uint64_t seed = 0;
    for (uint64_t s = 1; s < 100 && seed == 0; ++s) {
        TRiskGenerator g(s);
        if (triangularQuantile(riskUniform(g), -300, 120, 400) < -1) seed = s;
    }
    ASSERT_NE(seed, 0u);
    const TRiskResult r = runRiskAnalysis(*p, one, TRiskOptions{1, seed});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedRuns, 1);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("All 1 runs failed; the first: ") + r.firstFailure))
        << r.error.toStdString();
    EXPECT_FALSE(r.rangeFailure.isEmpty());
    EXPECT_TRUE(riskResultAsJson(r).startsWith(QStringLiteral("{\"ok\": false")));
}

// A payback after the exploitation period counts as never, so the percentiles keep their order and
// "never" is the largest (null in JSON); the German template's biomethane case pays back only after
// centuries.
TEST_F(RiskTest, PaybackAfterTheExploitationPeriodIsNever) {
    std::unique_ptr<TProject> p = newProject(QStringLiteral("DE project template"));
    ASSERT_TRUE(p);
    const TRiskResult r = runRiskAnalysis(*p, riskDrivers(*p, {}), TRiskOptions{300, 1});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const double years =
        p->getSubObjWithDefID(defCashflowIn)->getValueWithXML(QStringLiteral("Tcashflow"))->getAsFloat();
    ASSERT_GT(years, 0);
    bool never = false;
    for (size_t c = 0; c < 4; ++c) {
        SCOPED_TRACE(kCaseNames[c].name);
        const TRiskCaseResult& cr = r.cases[c];
        for (double v : {cr.deterministicPayback, cr.paybackP10, cr.paybackP50, cr.paybackP90}) {
            EXPECT_TRUE(std::isinf(v) || (v > 0 && v <= years)) << v;
            never = never || std::isinf(v);
        }
        EXPECT_LE(cr.paybackP10, cr.paybackP50);
        EXPECT_LE(cr.paybackP50, cr.paybackP90);
    }
    ASSERT_TRUE(never);
    EXPECT_TRUE(riskResultAsJson(r).contains(QStringLiteral("\"payback_p90\": null")));
}

TEST_F(RiskTest, DriversKeepTheirEditsWithinTheLimitsOfTheirValues) {
    std::unique_ptr<TProject> p = newProject(kDefault);
    ASSERT_TRUE(p);
    // An interest rate near its minimum (1e-06): the default range would reach below zero.
    TAbstractDataValue* interest =
        findValueByPath(p.get(), QStringLiteral("ExploitationIn.financial_aspects_perinterest"));
    interest->setAsFloat(0.5);
    TRiskDriver trt = riskVaryDriver(*p, {QStringLiteral("BiomassIn.trt_user"), 20, 120});
    trt.kind = rdkFactor; // a factor far beyond the limits 20..120
    trt.low = 0.1;
    trt.high = 5;
    std::vector<TRiskDriver> drivers = riskDrivers(*p, {});
    drivers.push_back(trt);
    for (const TRiskDriver& d : drivers)
        for (double x : {d.low, d.high, (d.low + d.high) / 2})
            for (const QString& e : d.edits(x)) {
                const int eq = e.indexOf(QLatin1Char('='));
                TAbstractDataValue* v = findValueByPath(p.get(), e.left(eq));
                const TDataValueDef* def = v->Definition();
                const double value = parseFloat(e.mid(eq + 1), gUserFormatSettings);
                if (def->mmdValuePresent(0)) {
                    EXPECT_GE(value, def->mmdValueAsFloat(0)) << e.toStdString();
                }
                if (def->mmdValuePresent(1)) {
                    EXPECT_LE(value, def->mmdValueAsFloat(1)) << e.toStdString();
                }
            }
    EXPECT_EQ(trt.edits(trt.high), QStringList{QStringLiteral("BiomassIn.trt_user=120")});
    EXPECT_EQ(trt.edits(trt.low), QStringList{QStringLiteral("BiomassIn.trt_user=20")});
}

TEST_F(RiskTest, BadRangesAreRefusedInTheUsersTerms) {
    std::unique_ptr<TProject> p = newProject(kDefault);
    ASSERT_TRUE(p);
    struct TCase {
        const char* varyText;
        const char* message;
    };
    const TCase cases[] = {
        {"EnergyIn.NoSuchValue=1:2", "there is no value \"NoSuchValue\""},
        {"NoSuchObject.Value=1:2", "there is no object \"NoSuchObject\""},
        {"InstallationIn.INVuser_description=1:2", "is not a numeric value"},
        {"BiomassIn.Digester_type=1:2", "is not a numeric value"},
        {"BiomassOut.Biogas_nm3=1:2", "is not an input of the calculation"},
        {"EnergyIn.Lheatdeliv=abc:300", "\"abc\" is not a number"},
        {"EnergyIn.Lheatdeliv=300", "Object.Value=LOW:HIGH"},
        {"EnergyIn.Lheatdeliv=500:100", "the low end 500 is above the high end 100"},
        {"BiomassIn.trt_user=10:50", "below the minimum 20"},
        {"BiomassIn.trt_user=40:200", "above the maximum 120"},
        {"ExploitationIn.energy_production_relpriceelec=0.1:0.2", "does not hold the project's value 0.05"},
        {"BiomassIn.SubstrateManureList[1].Nanimal=1:2", "Msub_i"},
        {"ExploitationIn.financial_aspects_convpln=1:9", "cannot be varied"},
        // Values without a limit on that side: the plausible bounds of their kind of quantity.
        {"ExploitationIn.financial_aspects_perinterest=4:1e6",
         "the high end 1000000 is above 100, the most that is plausible for a percentage"},
        {"CashflowIn.PERescEnergy=-150:3", "the low end -150 is below -100, the least that is plausible for "
                                           "a yearly change in percent"},
        {"ExploitationIn.energy_production_relpriceelec=0.04:1e300",
         "is above 0.5, the most that is plausible for an amount of money, a price or a cost"},
        {"ExploitationIn.energy_production_relpriceelec=-0.6:0.1", "the low end -0.6 is below -0.5"},
        {"EnergyIn.Pheatdeliv_peak=100:1300",
         "the high end 1300 is above 1200, the most that is plausible for a value without limits of its own"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.varyText);
        try {
            riskDrivers(*p, {parseRiskVary(QString::fromUtf8(c.varyText))});
            ADD_FAILURE() << "accepted";
        } catch (const TBaseDataError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << e.text().toStdString();
        }
    }
}

// Every kind of quantity has bounds that hold the project's own value, and the default drivers of
// every template keep within them; a factor driver's range is one of factors from 0 to 10.
TEST_F(RiskTest, PlausibleBoundsHoldTheProjectsValuesAndTheDefaults) {
    for (const TRiskPlausibleBound& b : riskPlausibleBounds()) {
        SCOPED_TRACE(b.kind.toStdString());
        EXPECT_FALSE(b.reason.isEmpty());
        EXPECT_LT(b.low, b.high);
        for (double base : {-3.0, 0.0, 0.4, 250.0}) {
            const auto [low, high] = riskPlausibleRange(b, base);
            EXPECT_LE(low, base);
            EXPECT_GE(high, base);
            EXPECT_TRUE(std::isfinite(low) && std::isfinite(high));
        }
    }
    EXPECT_EQ(riskPlausibleRange(riskPlausibleBoundFor(QStringLiteral("EUR/kWh"), false), 0.05),
              std::make_pair(-0.5, 0.5));
    EXPECT_EQ(riskPlausibleRange(riskPlausibleBoundFor(QStringLiteral("kW"), false), 0),
              std::make_pair(-kRiskUnscaledBound, kRiskUnscaledBound));
    EXPECT_EQ(riskPlausibleRange(riskPlausibleBoundFor(QStringLiteral("%"), false), 150),
              std::make_pair(0.0, 150.0))
        << "the project's own value always lies within";

    std::unique_ptr<TProject> p = newProject(kDefault);
    ASSERT_TRUE(p);
    std::vector<TRiskDriver> drivers = riskDrivers(*p, {});
    // An escalation of 0 %: the default range (-1 to 1) is allowed, a yearly change may be negative.
    p->getSubObjWithDefID(defCashflowIn)->getValueWithID(valPERescEnergy)->setAsFloat(0);
    EXPECT_NO_THROW(riskDrivers(*p, {}));
    TRiskDriver& factor = drivers.front();
    ASSERT_EQ(factor.kind, rdkFactor);
    EXPECT_THROW(setRiskDriverRange(factor, 0.5, 11), TBaseDataError);
    EXPECT_THROW(setRiskDriverRange(factor, -0.5, 1.5), TBaseDataError);
    EXPECT_NO_THROW(setRiskDriverRange(factor, 0, 10));
}

TEST_F(RiskTest, ARangeEditedOutsideTheProjectsValueIsRefusedByTheAnalysis) {
    std::unique_ptr<TProject> p = newProject(kDefault);
    ASSERT_TRUE(p);
    std::vector<TRiskDriver> drivers = riskDrivers(*p, {});
    drivers.front().low = 1.2; // a factor range that leaves out the project's values
    drivers.front().high = 1.5;
    const TRiskResult r = runRiskAnalysis(*p, drivers, TRiskOptions{10, 1});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("does not hold the project's value 1")))
        << r.error.toStdString();
}

TEST_F(RiskTest, UserRangesReplaceOrJoinTheDefaultDrivers) {
    std::unique_ptr<TProject> p = newProject(kDefault);
    ASSERT_TRUE(p);
    const std::vector<TRiskDriver> defaults = riskDrivers(*p, {});
    ASSERT_GE(defaults.size(), 8u);
    const QString price = QStringLiteral("ExploitationIn.energy_production_relpriceelec");
    const QString cosubCost = QStringLiteral("BiomassIn.SubstrateCosubList[1].Relcost_i");
    const double cost = findValueByPath(p.get(), cosubCost)->getAsFloat();
    const std::vector<TRiskDriver> drivers =
        riskDrivers(*p, {{price, 0.01, 0.2}, {cosubCost, cost - 5, cost + 5}, {price, 0.04, 0.06}});
    ASSERT_EQ(drivers.size(), defaults.size() + 1);
    const auto own = std::find_if(drivers.begin(), drivers.end(),
                                  [&](const TRiskDriver& d) { return d.targets.front().path == price; });
    ASSERT_NE(own, drivers.end());
    EXPECT_EQ(own->name, defaults[static_cast<size_t>(own - drivers.begin())].name) << "keeps its name";
    EXPECT_EQ(own->low, 0.04) << "the later range holds";
    EXPECT_EQ(own->high, 0.06);
    EXPECT_EQ(drivers.back().name, cosubCost);
    for (const TRiskDriver& d : drivers) {
        if (d.kind != rdkFactor) continue;
        for (const TRiskTarget& t : d.targets)
            EXPECT_NE(t.path, cosubCost) << d.name.toStdString() << " leaves the user's input alone";
    }
}

TEST_F(RiskTest, StoredResultCountsOnlyWhileTheProjectIsUnchanged) {
    std::unique_ptr<TProject> p = newProject(kDefault);
    ASSERT_TRUE(p);
    EXPECT_EQ(storedRiskResult(*p), nullptr);
    storeRiskResult(*p, std::make_shared<const TRiskResult>(
                            runRiskAnalysis(*p, riskDrivers(*p, {}), TRiskOptions{5, 1})));
    EXPECT_NE(storedRiskResult(*p), nullptr);
    findValueByPath(p.get(), QStringLiteral("EnergyIn.Lheatdeliv"))->setAsFloat(777);
    EXPECT_EQ(storedRiskResult(*p), nullptr) << "an edit makes the analysis stale";
    forgetRiskResult(*p);
}

} // namespace
} // namespace fmxtest

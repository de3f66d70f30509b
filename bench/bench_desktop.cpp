// The desktop program's start: the whole process of `fermalux SCREENSHOTS:<dir> PAGES:31`, from
// process start to the first page written (and the report picture after it), in real time.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_DesktopStartToFirstPage(benchmark::State& state) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    const QString shots = home.filePath(QStringLiteral("shots"));
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(FMX_BENCH_PROGRAM_DIR "fermalux"),
                {QStringLiteral("SCREENSHOTS:") + shots, QStringLiteral("PAGES:31")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            state.SkipWithError("fermalux did not finish with exit code 0");
            break;
        }
        state.PauseTiming();
        QDir(shots).removeRecursively();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DesktopStartToFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

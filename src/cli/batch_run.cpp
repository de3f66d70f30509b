// The batch commands: the run with its worker processes, the worker, and the merge of shards.
//
// The run reads the table one row at a time, hands rows to workers (at most kDepth waiting at each,
// so a worker never idles while the run reads) and writes each result once every row before it is
// written, holding at most kWindow finished rows. Memory therefore does not grow with the table,
// apart from the ids seen (duplicate ids are failed rows).
//
// Between run and worker, one message a line, its fields percent-encoded and tab-separated:
//   run -> worker  H separator baseDir risk runs seed subsidy #names names... #columns (6 fields each)
//                  R sequence fields...
//   worker -> run  ready                       after start-up and the H message
//                  sequence ok|failed message cells...
#include "batch.h"
#include "batch_xlsx.h"
#include "cli.h"

#include "project.h"
#include "project_files.h"

#include "errors.h"
#include "language.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <sched.h>
#include <unistd.h>

namespace fmx::cli {

namespace {

constexpr int kDepth = 2;
constexpr int kWindowPerJob = 128;
// Workers that end before they are ready, one after the other, stop the run (they cannot start).
constexpr int kMaxStartFailures = 3;

void printErr(const QString& text) {
    std::fprintf(stderr, "fermalux-cli: %s\n", text.toLocal8Bit().constData());
}

QByteArray encodeMessage(const QStringList& fields) {
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) line += '\t';
        line += fields[i].toUtf8().toPercentEncoding();
    }
    line += '\n';
    return line;
}

QStringList decodeMessage(QByteArray line) {
    if (line.endsWith('\n')) line.chop(1);
    QStringList fields;
    for (const QByteArray& part : line.split('\t'))
        fields << QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    return fields;
}

bool isXlsx(const QString& path) {
    return path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
}

QString journalPath(const QString& out) {
    return out + QStringLiteral(".partial");
}

// A number cell in the dialect of the file it goes into.
QString dialectCell(const QString& canonical, bool number, const TCsvDialect& dialect) {
    if (!number || !dialect.decimalComma()) return canonical;
    QString t = canonical;
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

QString oneLine(QString t) {
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

QString durationText(double seconds) {
    const auto s = static_cast<qint64>(std::llround(seconds));
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Cuts a file after its last line end, so a line a killed run left half written is gone.
bool cutToWholeLines(QFile& file) {
    qint64 end = file.size();
    while (end > 0) {
        const qint64 start = std::max<qint64>(0, end - 65536);
        if (!file.seek(start)) return false;
        const QByteArray chunk = file.read(end - start);
        const qsizetype nl = chunk.lastIndexOf('\n');
        if (nl >= 0) return file.resize(start + nl + 1);
        end = start;
    }
    return file.resize(0);
}

// The cores this process may run on (a cluster's job gets a share of the node's).
int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return std::max(1, QThread::idealThreadCount());
}

// ---- the input table, row by row ----

struct TInputRow {
    qint64 line = 0;
    QString id;
    QStringList fields;
    QString failure; // a row the run refuses itself (empty id, duplicate id, too many fields)
};

class TInputTable {
public:
    explicit TInputTable(const QString& path) : fFile(path), fReader(fFile) {}

    // Opens the table and checks its header; the reason when it is unusable.
    QString open(TBatchHeader& header) {
        if (!fFile.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read the table \"%1\": %2")
                .arg(fFile.fileName(), fFile.errorString());
        QString error;
        if (!fReader.readHeader(header.names, error))
            return QStringLiteral("the table \"%1\": %2").arg(fFile.fileName(), error);
        header.dialect = fReader.dialect();
        header.baseDir = QFileInfo(fFile.fileName()).absolutePath();
        const QString why = checkBatchHeader(header);
        if (!why.isEmpty()) return QStringLiteral("the table \"%1\": %2").arg(fFile.fileName(), why);
        fHeader = header;
        return QString();
    }

    // The next row that is not blank, with its position among them; false at the end (error set when
    // the file cannot be read further).
    bool next(TInputRow& row, qint64& position, QString& error) {
        QStringList fields;
        qint64 line = 0;
        while (fReader.next(fields, line, error)) {
            if (isBlankRecord(fields)) continue;
            row = TInputRow{};
            row.line = line;
            position = fPosition++;
            const qsizetype columns = fHeader.names.size();
            if (fields.size() > columns) {
                bool blankExtra = true;
                for (qsizetype i = columns; i < fields.size(); ++i)
                    blankExtra = blankExtra && fields[i].trimmed().isEmpty();
                if (!blankExtra)
                    row.failure = QStringLiteral("the row has %1 fields, the header %2")
                                      .arg(fields.size())
                                      .arg(columns);
                fields = fields.mid(0, columns);
            }
            while (fields.size() < columns)
                fields << QString();
            row.id = fields[fHeader.id].trimmed();
            if (row.failure.isEmpty() && row.id.isEmpty()) row.failure = QStringLiteral("the id is empty");
            if (!row.id.isEmpty()) {
                const auto first = fIds.constFind(row.id);
                if (first != fIds.constEnd()) {
                    if (row.failure.isEmpty())
                        row.failure =
                            QStringLiteral("the id \"%1\" is also on line %2").arg(row.id).arg(*first);
                } else {
                    fIds.insert(row.id, line);
                }
            }
            if (row.failure.isEmpty()) {
                const QString t =
                    fHeader.templateName >= 0 ? fields[fHeader.templateName].trimmed() : QString();
                const QString f = fHeader.file >= 0 ? fields[fHeader.file].trimmed() : QString();
                if (t.isEmpty() == f.isEmpty())
                    row.failure = t.isEmpty() ? QStringLiteral("the row names neither a template nor a file")
                                              : QStringLiteral("the row names both a template and a file");
            }
            row.fields = fields;
            return true;
        }
        return false;
    }

private:
    QFile fFile;
    TCsvReader fReader;
    TBatchHeader fHeader;
    qint64 fPosition = 0;
    QHash<QString, qint64> fIds; // id -> line of its first row
};

// ---- the run ----

struct TJob {
    qint64 seq = 0;
    TInputRow row;
    int attempts = 0;
};

struct TWorker {
    std::unique_ptr<QProcess> process;
    std::deque<TJob> inFlight;
    QByteArray stdoutBuffer;
    QByteArray stderrTail;
    bool ready = false;
    bool closing = false;
};

class TBatchRun {
public:
    TBatchRun(const TBatchOptions& options, const TBatchHeader& header, std::vector<TBatchColumn> columns,
              TInputTable& input)
        : fOptions(options), fHeader(header), fColumns(std::move(columns)), fInput(input) {
        fOutDialect = isXlsx(options.fOut) ? TCsvDialect{} : header.dialect;
    }

    int run();

private:
    QString prepareJournal(qint64& resumedRows);
    QString resumeJournal(const QStringList& expected, qint64& resumedRows);
    QStringList headerMessage() const;
    void startWorker(size_t slot);
    void onOutput(size_t slot);
    void onFinished(size_t slot, int exitCode, QProcess::ExitStatus status);
    void pump();
    bool takeJob(TJob& job);
    void send(size_t slot, TJob job);
    void complete(qint64 seq, const TInputRow& row, bool ok, const QString& message,
                  const QStringList& cells);
    void fail(const QString& message);
    void progress(bool final);

    const TBatchOptions& fOptions;
    TBatchHeader fHeader;
    std::vector<TBatchColumn> fColumns;
    TInputTable& fInput;
    TCsvDialect fOutDialect;

    QFile fJournal;
    std::vector<TWorker> fWorkers;
    std::deque<TJob> fRetry;
    std::map<qint64, std::pair<QByteArray, bool>> fDone; // finished, waiting for the rows before them
    qint64 fNextSeq = 0, fNextWrite = 0;
    qint64 fWindow = kWindowPerJob; // finished rows held at most before they are written
    bool fInputDone = false;
    int fStartFailures = 0;
    QString fFatal;
    QEventLoop fLoop;

    qint64 fTotal = -1; // rows to compute in this run (counted first when the progress bar shows)
    qint64 fWrittenOk = 0, fWrittenFailed = 0, fResumedFailed = 0;
    QElapsedTimer fClock;
    qint64 fLastProgress = -1000;
    bool fTerminal = false;
};

QString TBatchRun::prepareJournal(qint64& resumedRows) {
    resumedRows = 0;
    const QString path = journalPath(fOptions.fOut);
    QStringList expected = batchFixedColumnNames();
    for (const TBatchColumn& c : fColumns)
        expected << c.name;
    const QByteArray headerLine = csvLine(expected, fOutDialect).toUtf8();
    fJournal.setFileName(path);
    const bool exists = QFile::exists(path);
    if (exists && !fOptions.fResume)
        return QStringLiteral("\"%1\" holds an interrupted run: add --resume to go on with it, or delete it "
                              "to start again")
            .arg(path);
    if (fOptions.fResume && !exists && !isXlsx(fOptions.fOut) && QFile::exists(fOptions.fOut)) {
        // A finished output goes on as if it were interrupted: rows the table has gained are added.
        if (!QFile::copy(fOptions.fOut, path))
            return QStringLiteral("cannot copy \"%1\" to \"%2\"").arg(fOptions.fOut, path);
        const QString error = resumeJournal(expected, resumedRows);
        if (!error.isEmpty()) {
            fJournal.close();
            QFile::remove(path);
        }
        return error;
    }
    if (!QFile::exists(path)) {
        if (!fJournal.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
            fJournal.write(headerLine) != headerLine.size())
            return QStringLiteral("cannot write \"%1\": %2").arg(path, fJournal.errorString());
        return QString();
    }
    return resumeJournal(expected, resumedRows);
}

QString TBatchRun::resumeJournal(const QStringList& expected, qint64& resumedRows) {
    const QString path = fJournal.fileName();
    // The rows there must be the first rows of this run, in order.
    {
        QFile cut(path);
        if (!cut.open(QIODevice::ReadWrite) || !cutToWholeLines(cut))
            return QStringLiteral("cannot repair \"%1\": %2").arg(path, cut.errorString());
    }
    QFile done(path);
    if (!done.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read \"%1\": %2").arg(path, done.errorString());
    TCsvReader reader(done);
    QStringList header;
    QString error;
    if (!reader.readHeader(header, error) || header != expected || !(reader.dialect() == fOutDialect))
        return QStringLiteral(
                   "\"%1\" was written with other columns or another table; delete it to start again")
            .arg(path);
    QStringList fields;
    qint64 line = 0;
    while (reader.next(fields, line, error)) {
        TInputRow row;
        qint64 position = 0;
        bool found = false;
        QString inputError;
        while (fInput.next(row, position, inputError)) {
            if (position % fOptions.fShardCount != fOptions.fShardIndex) continue;
            found = true;
            break;
        }
        if (!inputError.isEmpty()) return inputError;
        if (!found || fields.size() != expected.size() || fields[0] != row.id ||
            fields[1] != QString::number(row.line))
            return QStringLiteral(
                       "line %1 of \"%2\" is not the next row of the table; delete it to start again")
                .arg(line)
                .arg(path);
        ++resumedRows;
        if (fields[2] != QLatin1String("ok")) ++fResumedFailed;
    }
    if (!error.isEmpty()) return QStringLiteral("\"%1\": %2").arg(path, error);
    done.close();
    if (!fJournal.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return QStringLiteral("cannot write \"%1\": %2").arg(path, fJournal.errorString());
    return QString();
}

QStringList TBatchRun::headerMessage() const {
    QStringList m{QStringLiteral("H"),
                  QString(fHeader.dialect.separator),
                  fHeader.baseDir,
                  fOptions.fRisk ? QStringLiteral("1") : QStringLiteral("0"),
                  QString::number(fOptions.fRuns),
                  QString::number(fOptions.fSeed),
                  fOptions.fSubsidy,
                  QString::number(fHeader.names.size())};
    m << fHeader.names;
    m << QString::number(fColumns.size());
    for (const TBatchColumn& c : fColumns)
        m << c.name << QString::number(c.kind) << QString::number(c.number ? 1 : 0) << c.path
          << QString::number(c.riskCase) << QString::number(c.riskFigure);
    return m;
}

void TBatchRun::startWorker(size_t slot) {
    TWorker& w = fWorkers[slot];
    w.process = std::make_unique<QProcess>();
    w.stdoutBuffer.clear();
    w.ready = false;
    w.closing = false;
    QProcess* p = w.process.get();
    QObject::connect(p, &QProcess::readyReadStandardOutput, [this, slot] { onOutput(slot); });
    QObject::connect(p, &QProcess::readyReadStandardError, [this, slot, p] {
        QByteArray& tail = fWorkers[slot].stderrTail;
        tail += p->readAllStandardError();
        if (tail.size() > 4000) tail = tail.right(4000);
    });
    QObject::connect(p, &QProcess::errorOccurred, [this, p](QProcess::ProcessError error) {
        // A process that never started sends no "finished".
        if (error == QProcess::FailedToStart)
            fail(QStringLiteral("cannot start a worker process: %1").arg(p->errorString()));
    });
    QObject::connect(p, &QProcess::finished,
                     [this, slot](int code, QProcess::ExitStatus status) { onFinished(slot, code, status); });
    p->start(QCoreApplication::applicationFilePath(),
             QStringList{QStringLiteral("batch-worker")} + fOptions.fWorkerArguments);
    p->write(encodeMessage(headerMessage()));
}

void TBatchRun::onOutput(size_t slot) {
    TWorker& w = fWorkers[slot];
    w.stdoutBuffer += w.process->readAllStandardOutput();
    qsizetype nl;
    while ((nl = w.stdoutBuffer.indexOf('\n')) >= 0) {
        const QByteArray line = w.stdoutBuffer.left(nl);
        w.stdoutBuffer.remove(0, nl + 1);
        if (line == "ready") {
            w.ready = true;
            fStartFailures = 0;
            continue;
        }
        const QStringList m = decodeMessage(line);
        if (w.inFlight.empty() || m.size() != 3 + static_cast<qsizetype>(fColumns.size()) ||
            m[0] != QString::number(w.inFlight.front().seq)) {
            fail(QStringLiteral("a worker process answered out of turn: %1")
                     .arg(QString::fromUtf8(line.left(200))));
            return;
        }
        TJob job = std::move(w.inFlight.front());
        w.inFlight.pop_front();
        complete(job.seq, job.row, m[1] == QLatin1String("ok"), m[2], m.mid(3));
    }
    pump();
}

void TBatchRun::onFinished(size_t slot, int exitCode, QProcess::ExitStatus status) {
    TWorker& w = fWorkers[slot];
    if (w.inFlight.empty() && w.closing) {
        w.process.release()->deleteLater();
        pump();
        return;
    }
    if (!w.ready && ++fStartFailures >= kMaxStartFailures) {
        fail(QStringLiteral("the worker processes cannot start: %1")
                 .arg(QString::fromLocal8Bit(w.stderrTail).trimmed()));
        return;
    }
    // The first row it held stopped it: tried once more in a new process (a worker killed from outside
    // does not fail its row), then failed; the rows queued behind it go to the front of the queue.
    std::deque<TJob> jobs = std::move(w.inFlight);
    w.inFlight.clear();
    if (!jobs.empty() && w.ready) {
        TJob& culprit = jobs.front();
        if (++culprit.attempts > 1) {
            const QString how = status == QProcess::CrashExit ? QStringLiteral("it crashed")
                                                              : QStringLiteral("exit code %1").arg(exitCode);
            complete(culprit.seq, culprit.row, false,
                     QStringLiteral("the calculation of this row stopped the program (%1)").arg(how), {});
            jobs.pop_front();
        }
    }
    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it)
        fRetry.push_front(std::move(*it));
    w.process.release()->deleteLater();
    if (fFatal.isEmpty()) {
        startWorker(slot);
        pump();
    }
}

bool TBatchRun::takeJob(TJob& job) {
    if (!fRetry.empty()) {
        job = std::move(fRetry.front());
        fRetry.pop_front();
        return true;
    }
    QString error;
    while (!fInputDone && fNextSeq - fNextWrite < fWindow) {
        TInputRow row;
        qint64 position = 0;
        if (!fInput.next(row, position, error)) {
            fInputDone = true;
            if (!error.isEmpty()) fail(error);
            return false;
        }
        if (position % fOptions.fShardCount != fOptions.fShardIndex) continue;
        const qint64 seq = fNextSeq++;
        if (!row.failure.isEmpty()) {
            complete(seq, row, false, row.failure, {});
            continue;
        }
        job = TJob{seq, std::move(row), 0};
        return true;
    }
    return false;
}

void TBatchRun::send(size_t slot, TJob job) {
    TWorker& w = fWorkers[slot];
    QStringList m{QStringLiteral("R"), QString::number(job.seq)};
    m << job.row.fields;
    w.process->write(encodeMessage(m));
    w.inFlight.push_back(std::move(job));
}

void TBatchRun::pump() {
    if (!fFatal.isEmpty()) {
        fLoop.quit();
        return;
    }
    for (;;) {
        size_t best = fWorkers.size();
        for (size_t i = 0; i < fWorkers.size(); ++i) {
            const TWorker& w = fWorkers[i];
            if (!w.process || w.closing || w.inFlight.size() >= static_cast<size_t>(kDepth)) continue;
            if (best == fWorkers.size() || w.inFlight.size() < fWorkers[best].inFlight.size()) best = i;
        }
        if (best == fWorkers.size() || fNextSeq - fNextWrite >= fWindow) break;
        TJob job;
        if (!takeJob(job)) break;
        send(best, std::move(job));
    }
    if (!fFatal.isEmpty()) {
        fLoop.quit();
        return;
    }
    bool busy = false;
    for (TWorker& w : fWorkers) {
        if (!w.process) continue;
        if (fInputDone && fRetry.empty() && w.inFlight.empty() && !w.closing) {
            w.closing = true;
            w.process->closeWriteChannel();
        }
        busy = busy || !w.closing || !w.inFlight.empty() || w.process->state() != QProcess::NotRunning;
    }
    if (fInputDone && fRetry.empty() && fDone.empty() && !busy) fLoop.quit();
}

void TBatchRun::complete(qint64 seq, const TInputRow& row, bool ok, const QString& message,
                         const QStringList& cells) {
    QStringList fields{row.id, QString::number(row.line),
                       ok ? QStringLiteral("ok") : QStringLiteral("failed"), oneLine(message)};
    for (size_t i = 0; i < fColumns.size(); ++i) {
        const QString cell =
            i < static_cast<size_t>(cells.size()) ? cells[static_cast<qsizetype>(i)] : QString();
        fields << dialectCell(oneLine(cell), fColumns[i].number, fOutDialect);
    }
    fDone.emplace(seq, std::make_pair(csvLine(fields, fOutDialect).toUtf8(), ok));
    while (!fDone.empty() && fDone.begin()->first == fNextWrite) {
        const auto& [line, lineOk] = fDone.begin()->second;
        // One write per row: a killed run leaves whole rows (and resume cuts a torn last line).
        if (fJournal.write(line) != line.size()) {
            fail(QStringLiteral("cannot write \"%1\": %2").arg(fJournal.fileName(), fJournal.errorString()));
            return;
        }
        (lineOk ? fWrittenOk : fWrittenFailed) += 1;
        fDone.erase(fDone.begin());
        ++fNextWrite;
    }
    progress(false);
}

void TBatchRun::fail(const QString& message) {
    if (fFatal.isEmpty()) fFatal = message;
    fLoop.quit();
}

void TBatchRun::progress(bool final) {
    if (!fTerminal) return;
    const qint64 now = fClock.elapsed();
    if (!final && now - fLastProgress < 200) return;
    fLastProgress = now;
    const qint64 done = fWrittenOk + fWrittenFailed;
    const double seconds = static_cast<double>(now) / 1000.0;
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    QString bar;
    QString left;
    if (fTotal > 0) {
        constexpr int width = 24;
        const auto filled = static_cast<int>(width * done / fTotal);
        bar = QStringLiteral("[") + QString(filled, QLatin1Char('#')) +
              QString(width - filled, QLatin1Char('.')) + QStringLiteral("] ");
        if (rate > 0 && done < fTotal)
            left = QStringLiteral(", %1 left").arg(durationText(static_cast<double>(fTotal - done) / rate));
    }
    const QString text = QStringLiteral("\r%1%2/%3 rows, %4 failed, %5 rows/s%6\x1b[K")
                             .arg(bar)
                             .arg(done)
                             .arg(fTotal >= 0 ? QString::number(fTotal) : QStringLiteral("?"))
                             .arg(fWrittenFailed)
                             .arg(rate, 0, 'f', 1)
                             .arg(left);
    std::fputs(text.toLocal8Bit().constData(), stderr);
    if (final) std::fputc('\n', stderr);
    std::fflush(stderr);
}

int TBatchRun::run() {
    fTerminal = ::isatty(fileno(stderr)) != 0;
    qint64 resumed = 0;
    const QString journalError = prepareJournal(resumed);
    if (!journalError.isEmpty()) {
        printErr(journalError);
        return kExitBadInput;
    }
    if (fTerminal && QFileInfo(fOptions.fIn).isFile()) {
        // The bar needs the number of rows: one quick pass over the table (not over a pipe, which
        // can be read once only).
        TInputTable count(fOptions.fIn);
        TBatchHeader h;
        if (count.open(h).isEmpty()) {
            TInputRow row;
            qint64 position = 0;
            QString error;
            qint64 rows = 0;
            while (count.next(row, position, error))
                if (position % fOptions.fShardCount == fOptions.fShardIndex) ++rows;
            fTotal = rows - resumed;
        }
    }
    fClock.start();
    const int jobs = fOptions.fJobs > 0 ? fOptions.fJobs : usableCores();
    fWorkers.resize(static_cast<size_t>(jobs));
    fWindow = static_cast<qint64>(kWindowPerJob) * jobs;
    for (size_t i = 0; i < fWorkers.size(); ++i)
        startWorker(i);
    pump();
    if (fFatal.isEmpty()) fLoop.exec();
    for (TWorker& w : fWorkers)
        if (w.process) {
            w.process->disconnect();
            w.process->closeWriteChannel();
            if (!fFatal.isEmpty()) w.process->kill();
            w.process->waitForFinished(5000);
        }
    progress(true);
    fJournal.close();
    if (!fFatal.isEmpty()) {
        printErr(fFatal);
        printErr(QStringLiteral("%1 rows are in \"%2\"; --resume goes on from there")
                     .arg(resumed + fWrittenOk + fWrittenFailed)
                     .arg(fJournal.fileName()));
        return kExitBadInput;
    }
    // The finished output replaces the old one at once (rename), or is converted to a workbook.
    if (isXlsx(fOptions.fOut)) {
        const QString error = writeXlsxFromCsv(fJournal.fileName(), fOutDialect, fOptions.fOut);
        if (!error.isEmpty()) {
            printErr(error);
            return kExitBadInput;
        }
        QFile::remove(fJournal.fileName());
    } else if (std::rename(QFile::encodeName(fJournal.fileName()).constData(),
                           QFile::encodeName(fOptions.fOut).constData()) != 0) {
        printErr(QStringLiteral("cannot write \"%1\"").arg(fOptions.fOut));
        return kExitBadInput;
    }
    const qint64 failed = fWrittenFailed + fResumedFailed;
    const qint64 all = resumed + fWrittenOk + fWrittenFailed;
    QString summary = QStringLiteral("%1 rows: %2 ok, %3 failed").arg(all).arg(all - failed).arg(failed);
    if (resumed > 0) summary += QStringLiteral(" (%1 from the interrupted run)").arg(resumed);
    summary += QStringLiteral(", %1 computed in %2 s; written to \"%3\"")
                   .arg(fWrittenOk + fWrittenFailed)
                   .arg(static_cast<double>(fClock.elapsed()) / 1000.0, 0, 'f', 1)
                   .arg(fOptions.fOut);
    std::fprintf(stderr, "%s\n", summary.toLocal8Bit().constData());
    return failed > 0 ? kExitCalcFailed : kExitOk;
}

} // namespace

int cmdBatch(const TBatchOptions& options) {
    const QFileInfo in(options.fIn), out(options.fOut);
    if (in.absoluteFilePath() == out.absoluteFilePath()) {
        printErr(QStringLiteral("--in and --out name the same file"));
        return kExitBadInput;
    }
    std::unique_ptr<TProject> start = loadAndCalcStartProject(currentLanguage());
    std::vector<TBatchColumn> columns;
    try {
        columns = batchColumns(*start, options);
    } catch (const TBaseDataError& e) {
        printErr(QStringLiteral("--outputs: %1").arg(e.text()));
        return kExitBadInput;
    }
    start.reset();
    if (!options.fSubsidy.isEmpty() && !baseXmlNames(subsidyDir()).contains(options.fSubsidy)) {
        printErr(QStringLiteral("Unknown subsidy rules \"%1\"").arg(options.fSubsidy));
        return kExitBadInput;
    }
    TInputTable input(options.fIn);
    TBatchHeader header;
    const QString why = input.open(header);
    if (!why.isEmpty()) {
        printErr(why);
        return kExitBadInput;
    }
    TBatchRun run(options, header, std::move(columns), input);
    return run.run();
}

int cmdBatchWorker(const TBatchOptions&) {
    char* buffer = nullptr;
    size_t capacity = 0;
    const auto readMessage = [&](QStringList& m) {
        const ssize_t n = ::getline(&buffer, &capacity, stdin);
        if (n <= 0) return false;
        m = decodeMessage(QByteArray(buffer, n));
        return true;
    };
    QStringList m;
    TBatchHeader header;
    TBatchOptions options;
    std::vector<TBatchColumn> columns;
    bool ok = readMessage(m) && m.size() >= 8 && m[0] == QLatin1String("H");
    if (ok) {
        header.dialect.separator = m[1].isEmpty() ? QLatin1Char(',') : m[1][0];
        header.baseDir = m[2];
        options.fRisk = m[3] == QLatin1String("1");
        options.fRuns = m[4].toInt();
        options.fSeed = m[5].toULongLong();
        options.fSubsidy = m[6];
        const int names = m[7].toInt();
        header.names = m.mid(8, names);
        qsizetype at = 8 + names;
        const int count = m.value(at++).toInt();
        for (int i = 0; i < count && at + 6 <= m.size(); ++i) {
            TBatchColumn c;
            c.name = m[at++];
            c.kind = static_cast<TBatchColumn::TKind>(m[at++].toInt());
            c.number = m[at++] == QLatin1String("1");
            c.path = m[at++];
            c.riskCase = m[at++].toInt();
            c.riskFigure = m[at++].toInt();
            columns.push_back(c);
        }
        ok = static_cast<int>(columns.size()) == count && checkBatchHeader(header).isEmpty();
    }
    if (!ok) {
        std::free(buffer);
        printErr(QStringLiteral("batch-worker is started by batch, not by hand"));
        return kExitBadInput;
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    while (readMessage(m)) {
        if (m.size() < 2 || m[0] != QLatin1String("R")) break;
        QStringList fields = m.mid(2);
        while (fields.size() < header.names.size())
            fields << QString();
        const TBatchRowResult r = computeBatchRow(header, fields, columns, options);
        QStringList answer{m[1], r.ok ? QStringLiteral("ok") : QStringLiteral("failed"), r.message};
        answer << r.cells;
        const QByteArray bytes = encodeMessage(answer);
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        std::fflush(stdout);
    }
    std::free(buffer);
    return kExitOk;
}

int cmdBatchMerge(const TBatchOptions& options) {
    if (options.fShardFiles.isEmpty()) {
        printErr(QStringLiteral("batch-merge needs the shards' outputs (SHARD.csv ...)"));
        return kExitBadInput;
    }
    TInputTable input(options.fIn);
    TBatchHeader header;
    QString why = input.open(header);
    if (!why.isEmpty()) {
        printErr(why);
        return kExitBadInput;
    }
    struct TShard {
        std::unique_ptr<QFile> file;
        std::unique_ptr<TCsvReader> reader;
        QStringList current; // empty at the end
        qint64 line = 0;
    };
    std::vector<TShard> shards;
    QStringList columns;
    TCsvDialect dialect;
    const auto advance = [](TShard& s, QString& error) {
        if (!s.reader->next(s.current, s.line, error)) s.current.clear();
    };
    for (const QString& path : options.fShardFiles) {
        if (isXlsx(path)) {
            printErr(
                QStringLiteral("\"%1\": batch-merge joins CSV outputs; run the shards with --out NAME.csv")
                    .arg(path));
            return kExitBadInput;
        }
        TShard s;
        s.file = std::make_unique<QFile>(path);
        if (!s.file->open(QIODevice::ReadOnly)) {
            printErr(QStringLiteral("cannot read \"%1\": %2").arg(path, s.file->errorString()));
            return kExitBadInput;
        }
        s.reader = std::make_unique<TCsvReader>(*s.file);
        QStringList h;
        QString error;
        if (!s.reader->readHeader(h, error) || h.mid(0, kBatchFixedColumns) != batchFixedColumnNames()) {
            printErr(QStringLiteral("\"%1\" is no batch output").arg(path));
            return kExitBadInput;
        }
        if (shards.empty()) {
            columns = h;
            dialect = s.reader->dialect();
        } else if (h != columns || !(s.reader->dialect() == dialect)) {
            printErr(
                QStringLiteral("\"%1\" has other columns than \"%2\"").arg(path, options.fShardFiles[0]));
            return kExitBadInput;
        }
        advance(s, error);
        if (!error.isEmpty()) {
            printErr(QStringLiteral("\"%1\": %2").arg(path, error));
            return kExitBadInput;
        }
        shards.push_back(std::move(s));
    }

    const QString merged =
        isXlsx(options.fOut)
            ? options.fOut + QStringLiteral(".merging.csv")
            : QFileInfo(options.fOut)
                  .absoluteDir()
                  .filePath(QStringLiteral(".%1.merging").arg(QFileInfo(options.fOut).fileName()));
    QFile out(merged);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        printErr(QStringLiteral("cannot write \"%1\": %2").arg(merged, out.errorString()));
        return kExitBadInput;
    }
    QStringList problems;
    const auto problem = [&](const QString& text) {
        if (problems.size() < 20) problems << text;
    };
    out.write(csvLine(columns, dialect).toUtf8());
    TInputRow row;
    qint64 position = 0;
    QString error;
    qint64 rows = 0, failed = 0;
    while (input.next(row, position, error)) {
        const QString line = QString::number(row.line);
        std::vector<size_t> holders;
        for (size_t i = 0; i < shards.size(); ++i)
            if (shards[i].current.size() > 1 && shards[i].current[1] == line) holders.push_back(i);
        if (holders.empty()) {
            problem(QStringLiteral("the row on line %1 (id \"%2\") is in no shard").arg(line, row.id));
            continue;
        }
        if (holders.size() > 1) {
            QStringList names;
            for (size_t i : holders)
                names << options.fShardFiles[static_cast<qsizetype>(i)];
            problem(QStringLiteral("the row on line %1 (id \"%2\") is in more than one shard: %3")
                        .arg(line, row.id, names.join(QStringLiteral(", "))));
        }
        TShard& s = shards[holders[0]];
        if (s.current[0] != row.id)
            problem(QStringLiteral("line %1 of \"%2\" has the id \"%3\", the table's row on line %4 \"%5\"")
                        .arg(s.line)
                        .arg(options.fShardFiles[static_cast<qsizetype>(holders[0])], s.current[0], line,
                             row.id));
        ++rows;
        if (s.current.value(2) != QLatin1String("ok")) ++failed;
        out.write(csvLine(s.current, dialect).toUtf8());
        for (size_t i : holders) {
            QString readError;
            advance(shards[i], readError);
            if (!readError.isEmpty()) problem(readError);
        }
    }
    if (!error.isEmpty()) problem(error);
    for (size_t i = 0; i < shards.size(); ++i)
        if (!shards[i].current.isEmpty())
            problem(QStringLiteral("line %1 of \"%2\" (row %3) is out of order, doubled or not in the table")
                        .arg(shards[i].line)
                        .arg(options.fShardFiles[static_cast<qsizetype>(i)], shards[i].current.value(1)));
    const bool written = out.flush() && out.error() == QFileDevice::NoError;
    out.close();
    if (!problems.isEmpty() || !written) {
        QFile::remove(merged);
        for (const QString& p : problems)
            printErr(p);
        if (!written) printErr(QStringLiteral("cannot write \"%1\"").arg(merged));
        printErr(QStringLiteral("nothing written to \"%1\"").arg(options.fOut));
        return kExitBadInput;
    }
    if (isXlsx(options.fOut)) {
        const QString e = writeXlsxFromCsv(merged, dialect, options.fOut);
        QFile::remove(merged);
        if (!e.isEmpty()) {
            printErr(e);
            return kExitBadInput;
        }
    } else if (std::rename(QFile::encodeName(merged).constData(),
                           QFile::encodeName(options.fOut).constData()) != 0) {
        QFile::remove(merged);
        printErr(QStringLiteral("cannot write \"%1\"").arg(options.fOut));
        return kExitBadInput;
    }
    std::fprintf(stderr, "%s\n",
                 QStringLiteral("%1 rows from %2 shards: %3 ok, %4 failed; written to \"%5\"")
                     .arg(rows)
                     .arg(shards.size())
                     .arg(rows - failed)
                     .arg(failed)
                     .arg(options.fOut)
                     .toLocal8Bit()
                     .constData());
    return failed > 0 ? kExitCalcFailed : kExitOk;
}

} // namespace fmx::cli

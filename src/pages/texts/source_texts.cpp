#include "source_texts.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace fmx {
namespace {

// One or more adjacent C++ string literals ("a" "b"), blanks and line breaks between them.
const QString kLiterals = QStringLiteral(R"re(((?:"(?:[^"\\\n]|\\.)*"\s*)+))re");

// The text of a sequence of adjacent literals: their contents joined, the escapes the sources use
// read (\n, \t, \", \', \\, \?).
QString literalText(const QString& literals) {
    static const QRegularExpression one(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    QString text;
    for (auto m = one.globalMatch(literals); m.hasNext();) {
        const QString body = m.next().captured(1);
        for (qsizetype i = 0; i < body.size(); ++i) {
            if (body[i] != QLatin1Char('\\') || i + 1 == body.size()) {
                text += body[i];
                continue;
            }
            const QChar e = body[++i];
            text += e == QLatin1Char('n') ? QChar(u'\n') : e == QLatin1Char('t') ? QChar(u'\t') : e;
        }
    }
    return text;
}

} // namespace

QStringList translatedLiteralsOf(const QString& source) {
    static const QRegularExpression call(
        QStringLiteral(R"re(\b(?:dmTl|tlc|tl|tlLater)\(\s*(?:(?:QStringLiteral|declText)\(\s*)?)re") +
        kLiterals + QStringLiteral(R"re(\))re"));
    static const QRegularExpression declaration(
        QStringLiteral(R"re(\bdeclare(?:Text|TabText|HeaderText)\([^;"]*?,\s*(?:QStringLiteral\(\s*)?)re") +
        kLiterals);
    // Both kinds, in the order they appear in the file.
    QList<std::pair<qsizetype, QString>> found;
    for (const QRegularExpression* re : {&call, &declaration})
        for (auto m = re->globalMatch(source); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            found.append({match.capturedStart(), literalText(match.captured(1))});
        }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList texts;
    for (const auto& f : found)
        if (!f.second.isEmpty()) texts << f.second;
    return texts;
}

QStringList translatedLiteralsBelow(const QStringList& folders, QStringList* unreadable) {
    QStringList files;
    for (const QString& folder : folders)
        for (QDirIterator it(folder, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            files << it.next();
    files.sort();
    QStringList texts;
    QSet<QString> seen;
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            if (unreadable) *unreadable << path;
            continue;
        }
        for (const QString& t : translatedLiteralsOf(QString::fromUtf8(f.readAll())))
            if (!seen.contains(t)) {
                seen.insert(t);
                texts << t;
            }
    }
    return texts;
}

} // namespace fmx

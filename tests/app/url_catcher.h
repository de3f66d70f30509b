// Takes the addresses the program hands to the system's opener, so that no browser starts.
#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace fmx::test {

class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    TUrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    TUrlCatcher(const TUrlCatcher&) = delete;
    TUrlCatcher& operator=(const TUrlCatcher&) = delete;

    QList<QUrl> fOpened;
public slots:
    void open(const QUrl& url) { fOpened << url; }
};

} // namespace fmx::test

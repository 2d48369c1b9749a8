// A stand-in for the desktop portal's wallpaper part, for the tests: it owns
// org.freedesktop.portal.Desktop on the session bus it is given (DBUS_SESSION_BUS_ADDRESS) and answers
// SetWallpaperFile as told, after recording what it was sent.
//
//     gr_stand_in_portal ANSWER RECORD
//
// ANSWER is the response code it gives (0 applied, 1 declined by the user, 2 failed) or "none" to
// never answer. RECORD receives the picture's bytes read from the file descriptor it was handed;
// RECORD.request receives the parent window and the options, one "key=value" a line.

#include <unistd.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>

class StandInWallpaperPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Wallpaper")
  public:
    StandInWallpaperPortal(QString answer, QString record)
        : answer_(std::move(answer)), record_(std::move(record)) {}

  public slots:
    QDBusObjectPath SetWallpaperFile(const QString& parentWindow, const QDBusUnixFileDescriptor& fd,
                                     const QVariantMap& options, const QDBusMessage& message) {
        QByteArray bytes;
        char buffer[65536];
        const int handle = fd.fileDescriptor();
        lseek(handle, 0, SEEK_SET);
        for (ssize_t n; (n = read(handle, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<qsizetype>(n));
        QFile picture(record_);
        if (picture.open(QIODevice::WriteOnly)) picture.write(bytes);
        QFile request(record_ + QStringLiteral(".request"));
        if (request.open(QIODevice::WriteOnly)) {
            request.write("parent=" + parentWindow.toUtf8() + '\n');
            for (auto it = options.cbegin(); it != options.cend(); ++it)
                request.write(it.key().toUtf8() + '=' + it.value().toString().toUtf8() + '\n');
        }
        QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString handlePath = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender +
                                   QLatin1Char('/') +
                                   options.value(QStringLiteral("handle_token")).toString();
        if (answer_ != QLatin1String("none")) {
            const uint code = answer_.toUInt();
            QTimer::singleShot(20, this, [handlePath, code] {
                QDBusMessage response = QDBusMessage::createSignal(
                    handlePath, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
                response << code << QVariantMap();
                QDBusConnection::sessionBus().send(response);
            });
        }
        return QDBusObjectPath(handlePath);
    }

  private:
    QString answer_;
    QString record_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "Usage: gr_stand_in_portal ANSWER RECORD\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    StandInWallpaperPortal portal(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    if (!bus.isConnected() ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "gr_stand_in_portal: cannot serve on the session bus\n");
        return 1;
    }
    return QCoreApplication::exec();
}

#include "stand_in_portal.moc"

#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A session bus of one test's own: a real zuviia started on it takes the
// intents' bus name there, never on the bus other tests share.
class BusPropio {
public:
    BusPropio()
    {
        bus_.setProcessChannelMode(QProcess::SeparateChannels);
        bus_.setStandardErrorFile(QProcess::nullDevice());
        bus_.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!bus_.waitForStarted(10000))
            return;
        while (!bus_.canReadLine() && bus_.waitForReadyRead(10000)) {
        }
        direccion_ = QString::fromUtf8(bus_.readLine()).trimmed();
    }

    ~BusPropio()
    {
        bus_.kill();
        bus_.waitForFinished(10000);
    }

    BusPropio(const BusPropio&) = delete;
    BusPropio& operator=(const BusPropio&) = delete;

    // Empty when the bus did not start.
    QString direccion() const { return direccion_; }

    // `entorno` with this bus for its session bus.
    QProcessEnvironment en(QProcessEnvironment entorno) const
    {
        entorno.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), direccion_);
        return entorno;
    }

private:
    QProcess bus_;
    QString direccion_;
};

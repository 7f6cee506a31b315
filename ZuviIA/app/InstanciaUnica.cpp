#include "app/InstanciaUnica.h"

#include "app/Enlaces.h"
#include "app/Intents.h"
#include "assistant/TextosTurno.h"
#include "core/Registro.h"
#include "plataforma/Carpetas.h"
#include "plataforma/Privado.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// Up to six bytes a character ("\u0001"), and the intent around it.
static_assert(InstanciaUnica::largoMaximo > 6 * TextosTurno::largoMaximoInstruccion + 1024);

const QByteArray acuse = QByteArrayLiteral("ok");
const QByteArray prefijoError = QByteArrayLiteral("error ");

// Why the instance refuses a line; none when it can act on it.
std::optional<QString> motivoRechazo(const QByteArray& linea)
{
    if (linea.startsWith("intento "))
        return Intents::validarLinea(linea);
    if (!Enlaces::esNuestro(QUrl::fromEncoded(linea, QUrl::StrictMode)))
        return QStringLiteral("solo se aceptan enlaces «zuviia:»");
    return std::nullopt;
}

// Who listens on the other end: anyone but this user could read what is
// sent, or hold the path to keep every start from opening its window.
std::optional<uid_t> uidAjeno(const QLocalSocket& socket)
{
    ucred credenciales{};
    socklen_t largo = sizeof credenciales;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credenciales, &largo) != 0)
        return uid_t(-1);
    if (InstanciaUnica::esPropio({credenciales.uid, credenciales.gid}, {::geteuid(), ::getegid()}))
        return std::nullopt;
    return credenciales.uid;
}

// One line from `socket` before `plazo`, without its line feed.
std::optional<QByteArray> leerLinea(QLocalSocket& socket, const QDeadlineTimer& plazo)
{
    QByteArray datos;
    while (!datos.contains('\n')) {
        if (plazo.hasExpired() || !socket.waitForReadyRead(int(std::max<qint64>(1, plazo.remainingTime()))))
            return std::nullopt;
        datos += socket.readAll();
    }
    return datos.left(datos.indexOf('\n'));
}

}

namespace {

// Why `carpeta` is not this user's alone (others may put files in it);
// none when it is. Nothing is changed in it.
std::optional<QString> carpetaAjena(const QString& carpeta)
{
    struct stat s {};
    if (::stat(QFile::encodeName(carpeta).constData(), &s) != 0)
        return QStringLiteral("no se pudo mirar (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (s.st_uid != ::geteuid())
        return QStringLiteral("es de otro usuario (uid %1)").arg(s.st_uid);
    if ((s.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("otros usuarios pueden escribir en ella");
    return std::nullopt;
}

}

// What one connection has sent so far.
struct InstanciaUnica::Conexion {
    QByteArray datos;
    std::optional<QByteArray> pedido; // checked and acknowledged
    Temporizador limite;
};

bool InstanciaUnica::esPropio(Credencial otro, Credencial propio) { return otro.uid == propio.uid; }

QString InstanciaUnica::rutaPorDefecto()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        // Someone else's socket in a shared folder would keep this user's
        // instance from starting: only a folder no one else can write in.
        const auto ajena = carpetaAjena(runtime);
        if (!ajena)
            return QDir::cleanPath(runtime) + QStringLiteral("/zuviia.sock");
        Registro::anotar(
            QStringLiteral("Instancia: no se usa XDG_RUNTIME_DIR (%1) para el socket: %2").arg(runtime, *ajena));
    }
    // The temporary folder is everyone's: another user may have made the
    // folder first, or left a link there.
    const QString carpeta = Carpetas::ejecucionApp();
    const auto motivo = Privado::carpetaConfiable(carpeta);
    if (!motivo)
        return carpeta + QStringLiteral("/zuviia.sock");
    const QString propia = Carpetas::estadoApp();
    Privado::carpeta(propia);
    Registro::anotar(
        QStringLiteral("Instancia: no se usa %1 para el socket (%2); se usa %3").arg(carpeta, *motivo, propia));
    return propia + QStringLiteral("/zuviia.sock");
}

InstanciaUnica::InstanciaUnica(QString ruta, Reloj& reloj, QObject* parent)
    : QObject(parent), ruta_(std::move(ruta)), reloj_(reloj)
{
}

InstanciaUnica::~InstanciaUnica()
{
    if (servidor_)
        servidor_->close();
}

InstanciaUnica::Entrega InstanciaUnica::entregar(const QString& ruta, const QUrl& enlace,
                                                 std::chrono::milliseconds limite)
{
    return entregar(ruta, enlace.toEncoded(), limite);
}

InstanciaUnica::Entrega InstanciaUnica::entregar(const QString& ruta, const QByteArray& linea,
                                                 std::chrono::milliseconds limite)
{
    using Estado = Entrega::Estado;
    const QDeadlineTimer plazo(limite);
    QLocalSocket socket;
    socket.connectToServer(ruta);
    if (!socket.waitForConnected(int(limite.count())))
        return {Estado::sinInstancia, {}};
    if (const auto ajeno = uidAjeno(socket)) {
        Registro::anotar(QStringLiteral("Instancia: %1 lo escucha otro usuario (uid %2); no se le envía nada")
                             .arg(ruta, QString::number(qlonglong(*ajeno))));
        return {Estado::sinInstancia, {}};
    }
    socket.write(linea + '\n');
    const auto respuesta = leerLinea(socket, plazo);
    if (!respuesta)
        return {Estado::sinRespuesta, {}};
    if (respuesta->startsWith(prefijoError))
        return {Estado::rechazada, QString::fromUtf8(respuesta->mid(prefijoError.size()))};
    if (*respuesta != acuse)
        return {Estado::sinRespuesta, {}};
    socket.write(acuse + '\n');
    if (!socket.waitForBytesWritten(int(std::max<qint64>(1, plazo.remainingTime()))) && socket.bytesToWrite() > 0)
        return {Estado::sinRespuesta, {}};
    socket.disconnectFromServer();
    return {Estado::entregada, {}};
}

QString InstanciaUnica::explicar(const Entrega& entrega)
{
    switch (entrega.estado) {
    case Entrega::Estado::entregada:
        return {};
    case Entrega::Estado::sinInstancia:
        return QStringLiteral("No se pudo hablar con Zuvi IA.");
    case Entrega::Estado::sinRespuesta:
        return QStringLiteral("Zuvi IA ya está abierto, pero no respondió en 3 s: no se le envió nada.");
    case Entrega::Estado::rechazada:
        return QStringLiteral("Zuvi IA no aceptó el pedido: %1").arg(entrega.mensaje);
    }
    return {};
}

bool InstanciaUnica::escuchar()
{
    servidor_ = new QLocalServer(this);
    // No socket options: with them Qt binds elsewhere and renames over the
    // path, replacing a live instance's socket. $XDG_RUNTIME_DIR is the
    // user's own folder already.
    connect(servidor_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = servidor_->nextPendingConnection())
            atender(s);
    });
    if (servidor_->listen(ruta_))
        return true;
    if (servidor_->serverError() != QAbstractSocket::AddressInUseError)
        Registro::anotar(
            QStringLiteral("Instancia: no se pudo escuchar en %1: %2").arg(ruta_, servidor_->errorString()));
    // Someone of this user answers there: another instance runs.
    QLocalSocket prueba;
    prueba.connectToServer(ruta_);
    if (prueba.waitForConnected(500)) {
        const auto ajeno = uidAjeno(prueba);
        if (!ajeno)
            return false;
        Registro::anotar(QStringLiteral("Instancia: se quita el socket %1 de otro usuario (uid %2)")
                             .arg(ruta_, QString::number(qlonglong(*ajeno))));
    } else {
        Registro::anotar(QStringLiteral("Instancia: se quita el socket abandonado %1").arg(ruta_));
    }
    prueba.abort();
    QLocalServer::removeServer(ruta_);
    if (servidor_->listen(ruta_))
        return true;
    Registro::anotar(QStringLiteral("Instancia: no se pudo escuchar en %1: %2").arg(ruta_, servidor_->errorString()));
    return false;
}

void InstanciaUnica::atender(QLocalSocket* socket)
{
    socket->setParent(this);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto conexion = std::make_shared<Conexion>();
    // A connection that never finishes its line would be kept forever.
    conexion->limite = reloj_.despues(limiteLinea, socket, [socket] {
        Registro::anotar(QStringLiteral("Instancia: se corta una conexión que no terminó su pedido"));
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, conexion] { leer(socket, *conexion); });
    connect(socket, &QLocalSocket::disconnected, socket, [conexion] {
        if (conexion->pedido)
            Registro::anotar(QStringLiteral("Instancia: quien pidió se fue sin confirmar; no se hace nada"));
        conexion->limite.cancelar();
    });
}

void InstanciaUnica::leer(QLocalSocket* socket, Conexion& conexion)
{
    conexion.datos += socket->readAll();
    const qsizetype fin = conexion.datos.indexOf('\n');
    if (fin < 0) {
        if (conexion.datos.size() > largoMaximo) {
            Registro::anotar(QStringLiteral("Instancia: se corta un pedido de más de 1 MiB"));
            conexion.limite.cancelar();
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    const QByteArray linea = conexion.datos.left(fin).trimmed();
    conexion.datos.remove(0, fin + 1);
    if (conexion.pedido) {
        const QByteArray pedido = *conexion.pedido;
        conexion.pedido.reset();
        conexion.limite.cancelar();
        socket->disconnectFromServer();
        if (linea == acuse)
            despachar(pedido);
        return;
    }
    if (fin > largoMaximo) {
        Registro::anotar(QStringLiteral("Instancia: se corta un pedido de más de 1 MiB"));
        conexion.limite.cancelar();
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (const auto motivo = motivoRechazo(linea)) {
        Registro::anotar(QStringLiteral("Instancia: pedido rechazado: %1").arg(*motivo));
        conexion.limite.cancelar();
        socket->write(prefijoError + motivo->toUtf8() + '\n');
        socket->disconnectFromServer();
        return;
    }
    conexion.pedido = linea;
    socket->write(acuse + '\n');
    // Unconfirmed in time: the disconnection logs that nothing was done.
    conexion.limite = reloj_.despues(limiteLinea, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    // The confirmation may have come in the same read.
    if (conexion.datos.contains('\n'))
        leer(socket, conexion);
}

void InstanciaUnica::despachar(const QByteArray& linea)
{
    if (linea.startsWith("intento ")) {
        emit intentoRecibido(linea);
        return;
    }
    emit enlaceRecibido(QUrl::fromEncoded(linea, QUrl::StrictMode));
}

#include "setup/InstaladorReconocimiento.h"

#include "audio/EscuchaZuvi.h"
#include "core/Cambiar.h"
#include "core/Futuros.h"
#include "core/Registro.h"
#include "plataforma/Vosk.h"
#include "setup/DescargaHttp.h"
#include "setup/Desempaquetador.h"
#include "setup/FalloActualizacion.h"
#include "plataforma/HiloGui.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>

namespace {

const QString sinRed = QStringLiteral(
    "No se pudo descargar el modelo de voz: revisa tu conexión a internet y vuelve a intentarlo.");
const QString danado = QStringLiteral("El modelo descargado está dañado o incompleto. Vuelve a intentarlo.");

// libvosk from the npm package "vosk" (npm pack fetches the package alone,
// without building its Node bindings), for this machine's architecture;
// the exit code says what failed. $1 is the models folder.
const char* const scriptBiblioteca = R"SH(set -u
case "$(uname -m)" in x86_64|amd64) arq=x86_64 ;; aarch64|arm64) arq=arm64 ;; *) arq=$(uname -m) ;; esac
echo "linux-$arq"
command -v npm >/dev/null 2>&1 || exit 3
t=$(mktemp -d) || exit 6
trap 'rm -rf "$t"' EXIT
(cd "$t" && npm pack --silent vosk@0.3.39 >/dev/null) || exit 4
tar -xzf "$t"/vosk-0.3.39.tgz -C "$t" "package/lib/linux-$arq/libvosk.so" 2>/dev/null || { echo "linux-$arq"; exit 5; }
mkdir -p "$1" && install -m 0755 "$t/package/lib/linux-$arq/libvosk.so" "$1/.libvosk.so.nueva" \
  && mv -f "$1/.libvosk.so.nueva" "$1/libvosk.so" || exit 6
)SH";

// Runs the script on the worker; the exit code and what it printed.
std::pair<int, QString> correrBiblioteca(const QString& destino)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"),
            {QStringLiteral("-c"), QString::fromUtf8(scriptBiblioteca), QStringLiteral("bash"), destino});
    if (!p.waitForStarted() || !p.waitForFinished(int(std::chrono::milliseconds(std::chrono::minutes(5)).count()))) {
        p.kill();
        p.waitForFinished();
        return {-1, QString::fromUtf8(p.readAll())};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// The archive is never larger than this, whatever a server says.
constexpr qint64 limiteArchivo = 200LL * 1024 * 1024;
// The model (tens of megabytes) at the lowest rate a working connection
// keeps, within a deadline: a server that trickles it never holds the step.
constexpr auto plazoArchivo = std::chrono::hours(2);
constexpr qint64 ritmoMinimoArchivo = 4 * 1024;

// On the worker: unpacks into a hidden folder beside the models, checks
// the model and only then moves it into place, so a half-made model never
// shows up where recognition looks. Empty when it went well.
QString desempaquetar(const QByteArray& zip, const QString& destino, const QString& carpeta)
{
    if (!QDir().mkpath(destino))
        return QStringLiteral("No se pudo crear la carpeta %1.").arg(destino);
    QTemporaryDir temporal(destino + QStringLiteral("/.instalando-XXXXXX"));
    if (!temporal.isValid())
        return QStringLiteral("No se pudo escribir en %1.").arg(destino);
    try {
        Desempaquetador::desempaquetar(zip, temporal.path());
    } catch (const FalloActualizacion& e) {
        Registro::anotar(QStringLiteral("Reconocimiento: no se pudo desempaquetar el modelo (%1)").arg(e.mensaje()));
        return danado;
    }
    const QString hecho = temporal.path() + QLatin1Char('/') + carpeta;
    if (!InstaladorReconocimiento::modeloCompleto(hecho)) {
        Registro::anotar(QStringLiteral("Reconocimiento: al archivo le falta %1 o parte del modelo").arg(carpeta));
        return danado;
    }
    const QString final = destino + QLatin1Char('/') + carpeta;
    QDir(final).removeRecursively();
    if (!QDir().rename(hecho, final))
        return QStringLiteral("No se pudo dejar el modelo en %1.").arg(destino);
    return {};
}

} // namespace

const InstaladorReconocimiento::Modelo& InstaladorReconocimiento::espanol()
{
    static const Modelo m{QUrl(QStringLiteral("https://alphacephei.com/vosk/models/vosk-model-small-es-0.42.zip")),
                          QStringLiteral("vosk-model-small-es-0.42"), 39LL * 1024 * 1024};
    return m;
}

InstaladorReconocimiento::InstaladorReconocimiento(Capas capas, QObject* parent)
    : QObject(parent), reloj_(capas.reloj), destino_(capas.destino.isEmpty() ? Vosk::carpetaModelos() : capas.destino),
      modelo_(std::move(capas.modelo)), espacioLibre_(std::move(capas.espacioLibre)),
      alInstalar_(std::move(capas.alInstalar)), red_(std::make_unique<QNetworkAccessManager>())
{
    if (!espacioLibre_) {
        espacioLibre_ = [](const QString& carpeta) {
            QString c = carpeta;
            while (!QFileInfo::exists(c) && c != QFileInfo(c).path())
                c = QFileInfo(c).path();
            return QStorageInfo(c).bytesAvailable();
        };
    }
    refrescar();
}

InstaladorReconocimiento::~InstaladorReconocimiento()
{
    // A download still under way ends with its manager; its answer is dropped.
    ++numero_;
    red_.reset();
}

QString InstaladorReconocimiento::tamano(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(qRound64(double(bytes) / (1024.0 * 1024.0)));
}

bool InstaladorReconocimiento::modeloCompleto(const QString& carpeta)
{
    for (const char* parte : {"am/final.mdl", "conf/model.conf"}) {
        if (!QFileInfo(carpeta + QLatin1Char('/') + QLatin1String(parte)).isFile())
            return false;
    }
    return true;
}

bool InstaladorReconocimiento::instalado() const
{
    const QDir raiz(destino_);
    for (const QString& nombre : raiz.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (Vosk::localeDeCarpeta(nombre).startsWith(QLatin1String("es")) && modeloCompleto(raiz.filePath(nombre)))
            return true;
    }
    return false;
}

void InstaladorReconocimiento::refrescar()
{
    if (estado_.es(EstadoPaso::Tipo::trabajando))
        return;
    if (instalado())
        setEstado(EstadoPaso::listo(QStringLiteral("Instalado")));
    else if (!estado_.es(EstadoPaso::Tipo::error))
        setEstado(EstadoPaso::falta());
}

void InstaladorReconocimiento::setEstado(const EstadoPaso& estado, bool descargando)
{
    SOLO_HILO_GUI();
    if (estado == estado_ && descargando == descargando_)
        return;
    estado_ = estado;
    descargando_ = descargando;
    emit estadoCambiado();
}

void InstaladorReconocimiento::setProgreso(double valor)
{
    SOLO_HILO_GUI();
    if (cambiar(progreso_, valor))
        emit progresoCambiado();
}

void InstaladorReconocimiento::anotar(const QString& linea)
{
    Registro::anotar(QStringLiteral("Reconocimiento: ") + linea);
    emit nota(linea);
}

void InstaladorReconocimiento::fallar(const QString& mensaje, const QString& detalle)
{
    anotar(QStringLiteral("no se instaló el modelo (%1)")
               .arg(detalle.isEmpty() ? mensaje : mensaje + QStringLiteral(": ") + detalle));
    setProgreso(0);
    setEstado(EstadoPaso::error(mensaje));
}

QString InstaladorReconocimiento::fracasoBiblioteca(int codigo, const QString& salida, const QString& destino)
{
    switch (codigo) {
    case 0:
        return {};
    case 3:
        return QStringLiteral("No se pudo instalar la biblioteca de voz: falta npm. Instálalo en una terminal con "
                              "«sudo apt-get install npm» (sin sudo, como root: «apt-get install npm») y vuelve a "
                              "intentarlo.");
    case 4:
        return QStringLiteral("No se pudo descargar el paquete npm «vosk»: revisa tu conexión a internet y vuelve a "
                              "intentarlo.");
    case 5: {
        const QString maquina = salida.trimmed().section(QLatin1Char('\n'), -1).trimmed();
        return QStringLiteral("El paquete npm «vosk» no trae la biblioteca de voz para este equipo (%1): copia un "
                              "libvosk.so hecho para él en %2 y vuelve a intentarlo.")
            .arg(maquina, destino);
    }
    default:
        return QStringLiteral("No se pudo instalar la biblioteca de voz en %1. El detalle está en el registro de "
                              "diagnóstico.")
            .arg(destino);
    }
}

void InstaladorReconocimiento::instalar(bool biblioteca)
{
    if (estado_.es(EstadoPaso::Tipo::trabajando))
        return;
    const int numero = ++numero_;
    if (!biblioteca)
        return instalarModelo(numero);
    setProgreso(0);
    setEstado(EstadoPaso::trabajando(), false);
    anotar(QStringLiteral("instalando libvosk (paquete npm vosk) en %1").arg(destino_));
    Futuros::luego(
        tareas_.lanzar([destino = destino_] { return correrBiblioteca(destino); }), *receptor_,
        [this, numero](const std::pair<int, QString>& r) { alInstalarBiblioteca(numero, r.first, r.second); });
}

void InstaladorReconocimiento::alInstalarBiblioteca(int numero, int codigo, const QString& salida)
{
    if (numero != numero_)
        return;
    if (const QString fracaso = fracasoBiblioteca(codigo, salida, destino_); !fracaso.isEmpty()) {
        anotar(QStringLiteral("no se instaló libvosk (código %1): %2").arg(codigo).arg(salida.trimmed()));
        setProgreso(0);
        setEstado(EstadoPaso::error(fracaso));
        return;
    }
    anotar(QStringLiteral("libvosk instalada en %1/libvosk.so").arg(destino_));
    if (instalado())
        return terminarBien();
    instalarModelo(numero);
}

void InstaladorReconocimiento::terminarBien()
{
    setEstado(EstadoPaso::listo(QStringLiteral("Instalado")));
    if (alInstalar_)
        alInstalar_();
}

void InstaladorReconocimiento::instalarModelo(int numero)
{
    const qint64 necesario = espacioNecesario(modelo_.bytes);
    const qint64 libre = espacioLibre_(destino_);
    if (libre >= 0 && libre < necesario)
        return fallar(
            QStringLiteral("No hay espacio suficiente en el disco: hacen falta unos %1 libres.").arg(tamano(necesario)),
            QStringLiteral("%1 bytes libres").arg(libre));
    setProgreso(0);
    setEstado(EstadoPaso::trabajando(), true);
    anotar(QStringLiteral("descargando %1 (%2)").arg(modelo_.url.toString(), tamano(modelo_.bytes)));
    auto datos = std::make_shared<QByteArray>();
    datos->reserve(modelo_.bytes);
    QNetworkRequest pedido(modelo_.url);
    pedido.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    DescargaHttp::iniciar(
        *red_, reloj_, pedido, {inactividad, limiteArchivo, plazoArchivo, ritmoMinimoArchivo},
        [this, numero, datos](QByteArrayView trozo) {
            if (numero != numero_)
                return false;
            datos->append(trozo.data(), trozo.size());
            const double antes = progreso_;
            setProgreso(std::min(1.0, double(datos->size()) / double(std::max<qint64>(modelo_.bytes, 1))));
            // One line for each tenth, so the log shows the download moving.
            if (int(progreso_ * 10) > int(antes * 10))
                anotar(QStringLiteral("descargado %1 %").arg(int(progreso_ * 10) * 10));
            return true;
        },
        [this, numero, datos](const DescargaHttp::Fin& fin) {
            if (numero != numero_)
                return;
            if (!fin.ok)
                return fallar(sinRed, fin.detalle.isEmpty() ? fin.mensaje : fin.detalle);
            alDescargar(numero, datos);
        });
}

void InstaladorReconocimiento::alDescargar(int numero, std::shared_ptr<QByteArray> datos)
{
    setProgreso(1);
    setEstado(EstadoPaso::trabajando(), false);
    const auto desempaquetado = tareas_.lanzar(
        [datos, destino = destino_, carpeta = modelo_.carpeta] { return desempaquetar(*datos, destino, carpeta); });
    Futuros::luego(desempaquetado, *receptor_,
                   [this, numero](const QString& error) { alDesempaquetar(numero, error); });
}

void InstaladorReconocimiento::alDesempaquetar(int numero, const QString& error)
{
    if (numero != numero_)
        return;
    if (!error.isEmpty())
        return fallar(error, {});
    anotar(QStringLiteral("modelo instalado en %1/%2").arg(destino_, modelo_.carpeta));
    terminarBien();
}

void InstaladorReconocimiento::cancelar()
{
    if (!descargando_)
        return;
    ++numero_;
    anotar(QStringLiteral("descarga cancelada"));
    setProgreso(0);
    setEstado(instalado() ? EstadoPaso::listo(QStringLiteral("Instalado")) : EstadoPaso::falta());
}

#include "plataforma/Ajustes.h"

#include "plataforma/Apartado.h"
#include "plataforma/Carpetas.h"
#include "plataforma/Escritura.h"
#include "plataforma/Privado.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QHash>
#include <QStringDecoder>
#include <QThread>

namespace {

using Dano = Ajustes::Dano;

QMutex anotadorMutex;

// Made on first use: another file's static start may set it first.
std::function<void(const QString&)>& anotador()
{
    static std::function<void(const QString&)> f = [](const QString& t) { qWarning("%s", qUtf8Printable(t)); };
    return f;
}

void anotar(const QString& texto)
{
    std::function<void(const QString&)> f;
    {
        QMutexLocker cerrojo(&anotadorMutex);
        f = anotador();
    }
    if (f)
        f(texto);
}

bool comillasCerradas(QByteArrayView valor)
{
    bool dentro = false;
    for (qsizetype i = 0; i < valor.size(); ++i) {
        if (valor[i] == '\\')
            ++i;
        else if (valor[i] == '"')
            dentro = !dentro;
    }
    return !dentro;
}

// A line as QSettings writes it: a section, a comment, a blank, or a key
// and a value whose quotes close and whose "@Type(…)" is whole; text only.
bool lineaLegible(QByteArrayView linea)
{
    if (linea.endsWith('\r'))
        linea.chop(1);
    for (const char c : linea)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
            return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8(linea);
    if (utf8.hasError())
        return false;
    const QString t = texto.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
        return true;
    if (t.startsWith(u'['))
        return t.endsWith(u']');
    const qsizetype igual = t.indexOf(u'=');
    if (igual <= 0)
        return false;
    const QString valor = t.mid(igual + 1).trimmed();
    if (!comillasCerradas(valor.toUtf8()))
        return false;
    QStringView sinComillas(valor);
    if (sinComillas.size() >= 2 && sinComillas.startsWith(u'"') && sinComillas.endsWith(u'"'))
        sinComillas = sinComillas.sliced(1, sinComillas.size() - 2);
    return !sinComillas.startsWith(u'@') || sinComillas.endsWith(u')');
}

// Whether any setting survived the cleaning.
bool conservaLineas(const QByteArray& limpias)
{
    for (const QByteArray& linea : limpias.split('\n')) {
        const QByteArray t = linea.trimmed();
        if (!t.isEmpty() && !t.startsWith('[') && !t.startsWith(';') && !t.startsWith('#'))
            return true;
    }
    return false;
}

Dano ilegible(const QString& motivo) { return Dano{Dano::Caso::ilegible, QString(), motivo}; }

// Looks at the file before QSettings reads it, and sets a damaged one
// aside.
std::optional<Dano> revisar(const QString& archivo, const QDateTime& ahora)
{
    const QFileInfo info(archivo);
    if (!info.exists())
        return std::nullopt;
    if (!info.isFile())
        return ilegible(QStringLiteral("no es un archivo"));
    const QString copia = Apartado::nombre(archivo, ahora);
    if (info.size() > Ajustes::tamanoMaximo) {
        // Moved whole, unread: the copy is the file itself.
        if (!QFile::rename(archivo, copia))
            return ilegible(QStringLiteral("es demasiado grande y no pude apartarlo"));
        return Dano{Dano::Caso::apartado, copia, QStringLiteral("es demasiado grande"), false};
    }
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return ilegible(info.isReadable() ? QStringLiteral("no se pudo abrir (%1)").arg(f.errorString())
                                          : QStringLiteral("no tengo permiso para leerlo"));
    const QByteArray datos = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return ilegible(QStringLiteral("no se pudo leer (%1)").arg(f.errorString()));
    const auto limpias = Ajustes::legibles(datos);
    if (!limpias)
        return std::nullopt;
    if (const auto error = Escritura::reemplazar(copia, datos))
        return ilegible(QStringLiteral("está dañado y no pude guardar una copia (%1)").arg(*error));
    QFile::setPermissions(copia, info.permissions());
    Privado::archivo(copia);
    // Beside a link, not through it: the file the link names may be
    // another program's, and its damage stays for the user to see.
    if (const auto error = Escritura::reemplazar(archivo, *limpias, Escritura::Enlace::reemplazar))
        return Dano{Dano::Caso::ilegible, copia, QStringLiteral("está dañado y no pude reescribirlo (%1)").arg(*error)};
    return Dano{Dano::Caso::apartado, copia, QStringLiteral("está dañado"), conservaLineas(*limpias)};
}

}

// The working copies QSettings writes, one per settings file of the
// process, shared so that every object on a file sees the others' writes
// at once. QSettings itself would replace the real file even when its
// buffered write failed on a full disk; it writes here instead, and the
// file is then replaced from these bytes only when they reached the disk.
class Ajustes::Sombra {
public:
    // Seeded with `inicial` when first made; none when no private folder
    // could be made.
    static std::shared_ptr<Sombra> de(const QString& archivo, const QByteArray& inicial)
    {
        static QMutex mutex;
        static auto* vivas = new QHash<QString, std::weak_ptr<Sombra>>;
        QMutexLocker cerrojo(&mutex);
        if (auto viva = vivas->value(archivo).lock())
            return viva;
        auto nueva = std::make_shared<Sombra>();
        if (!nueva->carpeta_.isValid())
            return nullptr;
        nueva->ruta_ = nueva->carpeta_.filePath(QFileInfo(archivo).fileName());
        QFile f(nueva->ruta_);
        if (!f.open(QIODevice::WriteOnly) || f.write(inicial) != inicial.size() || !f.flush())
            return nullptr;
        vivas->insert(archivo, nueva);
        return nueva;
    }

    QString ruta() const { return ruta_; }

private:
    QTemporaryDir carpeta_;
    QString ruta_;
};

std::optional<QByteArray> Ajustes::legibles(const QByteArray& datos)
{
    if (datos.isEmpty())
        return std::nullopt;
    QList<QByteArray> lineas = datos.split('\n');
    // QSettings ends every line with a line feed: a last line without one
    // was cut short.
    bool danado = !lineas.takeLast().isEmpty();
    QByteArray limpias;
    for (const QByteArray& linea : std::as_const(lineas)) {
        if (lineaLegible(linea))
            limpias += linea + '\n';
        else
            danado = true;
    }
    return danado ? std::optional(limpias) : std::nullopt;
}

Ajustes::Ajustes(const QString& archivo, Reloj& reloj, QObject* parent)
    : QObject(parent), reloj_(reloj), archivo_(archivo), dano_(revisar(archivo, reloj.ahora()))
{
    // One an older version left readable by others.
    Privado::archivo(archivo);
    soloMemoria_ = dano_ && dano_->caso == Dano::Caso::ilegible;
    // Never read when it cannot be: this run keeps its settings apart.
    QByteArray inicial;
    if (!soloMemoria_) {
        QFile f(archivo);
        if (f.open(QIODevice::ReadOnly))
            inicial = f.readAll();
    }
    sombra_ = Sombra::de(QFileInfo(archivo).absoluteFilePath(), inicial);
    settings_ = std::make_unique<QSettings>(sombra_ ? sombra_->ruta() : archivo, QSettings::IniFormat);
    // QSettings would write the file on its next event-loop pass after
    // every change (two fdatasync each): the pace here is ours.
    settings_->installEventFilter(this);
}

Ajustes::~Ajustes()
{
    cerrando_ = true;
    volcar();
}

bool Ajustes::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == settings_.get() && evento->type() == QEvent::UpdateRequest)
        return true;
    return QObject::eventFilter(objeto, evento);
}

void Ajustes::volcar()
{
    QMutexLocker cerrojo(&mutex_);
    // Readers write nothing: a sync would also write what another object
    // on the same file still holds back.
    if (!std::exchange(programado_, false))
        return;
    std::optional<QString> error;
    if (!sombra_ && soloMemoria_) {
        // No working copy: the unreadable file must not be written either.
        error = QStringLiteral("no pude preparar la copia de trabajo");
    } else if (!sombra_) {
        // QSettings keeps an existing file's mode: made private first, it stays so.
        QDir().mkpath(QFileInfo(archivo_).path());
        Privado::crear(archivo_);
        Privado::archivo(archivo_);
        settings_->sync();
        if (settings_->status() == QSettings::AccessError)
            error = QStringLiteral("no se pudo escribir");
    } else {
        settings_->sync();
        QFile f(sombra_->ruta());
        if (settings_->status() == QSettings::AccessError || !f.open(QIODevice::ReadOnly))
            error = QStringLiteral("no pude preparar la copia de trabajo");
        else if (!soloMemoria_) {
            const QByteArray datos = f.readAll();
            QDir().mkpath(QFileInfo(archivo_).path());
            error = Escritura::reemplazar(archivo_, datos);
        }
    }
    const bool antes = std::exchange(fallando_, error.has_value());
    // Tried again until it goes through: space may come back.
    if (error)
        programado_ = true;
    cerrojo.unlock();
    if (error && !antes)
        anotar(QStringLiteral("No se pudo guardar %1: %2; se volverá a intentar").arg(archivo_, *error));
    else if (!error && antes)
        anotar(QStringLiteral("Se volvió a guardar %1").arg(archivo_));
    if (cerrando_)
        return;
    if (QThread::currentThread() != thread()) {
        if (error)
            Receptor<Ajustes>::enviar(*receptor_, [](Ajustes& a) { a.reintentar(); });
        return;
    }
    if (!error) {
        // Saved after all: nothing is lost any more.
        if (antes && dano_ && dano_->caso == Dano::Caso::sinGuardar) {
            dano_.reset();
            emit danoCambiado();
        }
        return;
    }
    reintentar();
    // Said once a run, on the owner's thread, where every write is made.
    if (!std::exchange(sinGuardarDicho_, true) && !dano_) {
        const QFileInfo info(archivo_);
        const bool conPermiso = info.exists() ? info.isWritable() : QFileInfo(info.absolutePath()).isWritable();
        dano_ = Dano{Dano::Caso::sinGuardar, QString(),
                     conPermiso ? *error : QStringLiteral("no tengo permiso para escribirlo")};
        emit danoCambiado();
    }
}

// Called with a change made: the file follows within pausaEscritura.
void Ajustes::pendiente()
{
    {
        QMutexLocker cerrojo(&mutex_);
        if (std::exchange(programado_, true))
            return;
    }
    if (enHiloGui())
        programar();
    else
        Receptor<Ajustes>::enviar(*receptor_, [](Ajustes& a) { a.programar(); });
}

void Ajustes::reintentar()
{
    volcado_ = reloj_.despues(reintento, this, [this] { volcar(); });
}

void Ajustes::programar()
{
    volcado_ = reloj_.despues(pausaEscritura, this, [this] { volcar(); });
}

void Ajustes::setAnotador(std::function<void(const QString&)> anotar)
{
    QMutexLocker cerrojo(&anotadorMutex);
    anotador() = std::move(anotar);
}

QString Ajustes::archivoPorDefecto()
{
    return Carpetas::configuracion() + QStringLiteral("/") + QLatin1String(dominio) + QStringLiteral(".conf");
}

QString Ajustes::archivo() const { return archivo_; }

std::optional<Ajustes::Dano> Ajustes::dano() const { return dano_; }

void Ajustes::descartarDano()
{
    if (!dano_)
        return;
    dano_.reset();
    emit danoCambiado();
}

bool Ajustes::contiene(const QString& clave) const
{
    QMutexLocker cerrojo(&mutex_);
    return settings_->contains(clave);
}

QVariant Ajustes::valor(const QString& clave) const
{
    QMutexLocker cerrojo(&mutex_);
    return settings_->value(clave);
}

std::optional<bool> Ajustes::booleanoOpcional(const QString& clave) const
{
    const QVariant v = valor(clave);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // INI keeps no types: a Bool comes back as the text "true" or "false".
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString();
        if (t == QLatin1String("true"))
            return true;
        if (t == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

bool Ajustes::booleano(const QString& clave, bool porDefecto) const
{
    return booleanoOpcional(clave).value_or(porDefecto);
}

std::optional<QString> Ajustes::textoOpcional(const QString& clave) const
{
    const QVariant v = valor(clave);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

QString Ajustes::texto(const QString& clave, const QString& porDefecto) const
{
    return textoOpcional(clave).value_or(porDefecto);
}

double Ajustes::real(const QString& clave, double porDefecto) const
{
    const QVariant v = valor(clave);
    bool ok = false;
    double d = 0;
    if (v.typeId() == QMetaType::QString)
        d = v.toString().trimmed().toDouble(&ok);
    else if (v.canConvert<double>() && v.typeId() != QMetaType::Bool && v.isValid())
        d = v.toDouble(&ok);
    return ok ? d : porDefecto;
}

QStringList Ajustes::listaTextos(const QString& clave) const
{
    const QVariant v = valor(clave);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList lista;
        for (const QVariant& e : v.toList())
            lista << e.toString();
        return lista;
    }
    // A one-element list reads back from INI as a plain text.
    if (v.typeId() == QMetaType::QString)
        return {v.toString()};
    return {};
}

std::optional<QDateTime> Ajustes::fecha(const QString& clave) const
{
    const QVariant v = valor(clave);
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid())
        return v.toDateTime();
    return std::nullopt;
}

void Ajustes::escribir(const QString& clave, const QVariant& nuevo)
{
    {
        QMutexLocker cerrojo(&mutex_);
        settings_->setValue(clave, nuevo);
    }
    pendiente();
    emit cambiado(clave);
}

void Ajustes::quitar(const QString& clave)
{
    {
        QMutexLocker cerrojo(&mutex_);
        settings_->remove(clave);
    }
    pendiente();
    emit cambiado(clave);
}

#include "core/Perfiles.h"

#include "core/ArchivoLista.h"
#include "core/CarpetasMemoria.h"
#include "core/Codificacion.h"
#include "core/ExtraccionNombre.h"
#include "core/Registro.h"
#include "plataforma/Ajustes.h"
#include "plataforma/Carpetas.h"
#include "plataforma/Privado.h"
#include "plataforma/Reloj.h"
#include "plataforma/HiloGui.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>

namespace {

const QString claveTerminos = QStringLiteral("terminosPerfiles");
const QString claveActivo = QStringLiteral("perfilActivo");
const QString claveActivoDesde = QStringLiteral("perfilActivoDesde");

QString primeraPalabra(const QString& clave)
{
    const QStringList palabras = clave.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return palabras.isEmpty() ? QString() : palabras.first();
}

}

Perfiles::Perfiles(Ajustes& ajustes, Reloj& reloj, const QString& carpetaDatos, QObject* parent)
    : QObject(parent), ajustes_(ajustes), reloj_(reloj), carpetaDatos_(carpetaDatos)
{
    Privado::carpeta(carpetaDatos);
    // Voice prints an older version left readable by others.
    for (const QString& voz : {carpetaDatos + QStringLiteral("/voz"), carpetaHuellas(carpetaDatos)}) {
        if (QFileInfo(voz).isDir())
            Privado::carpeta(voz);
    }
    archivo_ = carpetaDatos + QStringLiteral("/perfiles.json");
    cargar();
}

void Perfiles::cargar()
{
    const auto carga = ArchivoLista::cargar(archivo_, reloj_.ahora(), [this](const QByteArray& datos) {
        auto lectura = Codificacion::decodificarPerfiles(datos);
        todos_ = std::move(lectura.elementos);
        ilegibles_ = std::move(lectura.ilegibles);
    });
    sinGuardar_ = carga == ArchivoLista::Carga::atascada;
    ArchivoLista::anotarIlegibles(archivo_, ilegibles_);
}

void Perfiles::setTodos(QList<Perfil> todos)
{
    SOLO_HILO_GUI();
    if (todos == todos_)
        return;
    todos_ = std::move(todos);
    emit todosCambiados();
}

void Perfiles::setActivo(std::optional<Perfil> perfil)
{
    SOLO_HILO_GUI();
    const bool cambia = perfil != activo_;
    activo_ = std::move(perfil);
    if (activo_)
        ajustes_.escribir(claveActivo, Codificacion::textoUuid(activo_->id));
    else
        ajustes_.quitar(claveActivo);
    ajustes_.escribir(claveActivoDesde, reloj_.ahora());
    if (cambia)
        emit activoCambiado();
}

void Perfiles::setPresentes(QList<Perfil> presentes)
{
    SOLO_HILO_GUI();
    if (presentes == presentes_)
        return;
    presentes_ = std::move(presentes);
    emit presentesCambiados();
}

std::optional<Perfil> Perfiles::buscar(const QString& nombre) const
{
    const QString clave = ExtraccionNombre::clave(nombre);
    if (clave.isEmpty())
        return std::nullopt;
    for (const Perfil& p : todos_)
        if (ExtraccionNombre::clave(p.nombre) == clave)
            return p;
    const QString primera = primeraPalabra(clave);
    for (const Perfil& p : todos_) {
        const QString suya = primeraPalabra(ExtraccionNombre::clave(p.nombre));
        if (!suya.isEmpty() && suya == primera)
            return p;
    }
    return std::nullopt;
}

Perfiles::Activacion Perfiles::activar(const QString& nombre)
{
    const QDateTime ahora = reloj_.ahora();
    std::optional<Perfil> encontrado = buscar(nombre);
    const bool nuevo = !encontrado;
    Perfil p;
    if (nuevo) {
        p = Perfil{QUuid::createUuid(), nombre, ahora, ahora, 1};
        setTodos(todos_ + QList<Perfil>{p});
        guardar();
    } else {
        p = *encontrado;
        p.ultimaVisita = ahora;
        p.visitas += 1;
        reemplazar(p);
    }
    setActivo(p);
    const bool presente = std::any_of(presentes_.cbegin(), presentes_.cend(),
                                      [&](const Perfil& otro) { return otro.id == p.id; });
    if (!presente)
        setPresentes(presentes_ + QList<Perfil>{p});
    CarpetasMemoria::prepararPersona(p);
    return {p, nuevo};
}

void Perfiles::marcarActividad()
{
    if (activo_)
        ajustes_.escribir(claveActivoDesde, reloj_.ahora());
}

void Perfiles::eliminar(const Perfil& perfil)
{
    const auto mismo = [&](const Perfil& p) { return p.id == perfil.id; };
    QList<Perfil> todos = todos_;
    todos.removeIf(mismo);
    setTodos(std::move(todos));
    QList<Perfil> presentes = presentes_;
    presentes.removeIf(mismo);
    setPresentes(std::move(presentes));
    if (activo_ && activo_->id == perfil.id)
        setActivo(std::nullopt);
    QFile::remove(archivoHuella(perfil, carpetaDatos_));
    guardar();
}

void Perfiles::reemplazar(const Perfil& perfil)
{
    QList<Perfil> todos = todos_;
    for (Perfil& p : todos)
        if (p.id == perfil.id) {
            p = perfil;
            break;
        }
    setTodos(std::move(todos));
    guardar();
}

void Perfiles::guardar()
{
    if (sinGuardar_)
        Registro::anotar(QStringLiteral("No se guarda %1: el archivo ilegible no pudo apartarse").arg(archivo_));
    else
        escribirArchivo();
    QStringList nombres;
    for (const Perfil& p : todos_)
        nombres << p.nombre;
    ajustes_.escribir(claveTerminos, nombres);
}

void Perfiles::escribirArchivo()
{
    const auto error = ArchivoLista::escribir(archivo_, Codificacion::codificar(todos_, ilegibles_));
    if (error && !errorGuardado_)
        Registro::anotar(QStringLiteral("No se pudo guardar %1: %2; se volverá a intentar").arg(archivo_, *error));
    else if (!error && errorGuardado_)
        Registro::anotar(QStringLiteral("Se volvió a guardar %1").arg(archivo_));
    // Space may come back with no change to save.
    if (error)
        reintentar_ = reloj_.despues(reintento, this, [this] { escribirArchivo(); });
    else
        reintentar_.cancelar();
    if (error != errorGuardado_) {
        errorGuardado_ = error;
        emit errorGuardadoCambiado();
    }
}

QString Perfiles::carpetaHuellas(const QString& carpetaDatos) { return carpetaDatos + QStringLiteral("/voz/huellas"); }
QString Perfiles::carpetaHuellas() { return carpetaHuellas(Carpetas::datosApp()); }

QString Perfiles::archivoHuella(const Perfil& perfil, const QString& carpetaDatos)
{
    return carpetaHuellas(carpetaDatos) + QLatin1Char('/') + Codificacion::textoUuid(perfil.id)
           + QStringLiteral(".npz");
}

bool Perfiles::tieneHuella(const Perfil& perfil, const QString& carpetaDatos)
{
    return QFile::exists(archivoHuella(perfil, carpetaDatos));
}

bool Perfiles::tieneHuella(const Perfil& perfil) { return tieneHuella(perfil, Carpetas::datosApp()); }

std::optional<QString> Perfiles::extraerNombre(const QString& texto) { return ExtraccionNombre::extraer(texto); }

const QSet<QString>& Perfiles::comunes() { return ExtraccionNombre::comunes(); }

#include "core/Almacen.h"

#include "core/ArchivoLista.h"
#include "core/CarpetasMemoria.h"
#include "core/Codificacion.h"
#include "core/Perfiles.h"
#include "core/Registro.h"
#include "plataforma/Carpetas.h"
#include "plataforma/Privado.h"
#include "plataforma/Reloj.h"
#include "plataforma/HiloGui.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

Almacen::Almacen(Reloj& reloj, Perfiles& perfiles, const QString& carpetaDatos, Carga carga, QObject* parent)
    : QObject(parent), reloj_(reloj), perfiles_(perfiles)
{
    Privado::carpeta(carpetaDatos);
    archivo_ = carpetaDatos + QStringLiteral("/conversaciones.json");
    escritor_ = std::make_unique<EscritorAlmacen>(archivo_, [receptor = *receptor_](const std::optional<QString>& m) {
        Receptor<Almacen>::enviar(receptor, [m](Almacen& a) { a.setError(a.errorAlmacen_, m); });
    });
    respuesta_ = std::make_unique<RespuestaEnCurso>(
        reloj_, archivo_, [receptor = *receptor_](const std::optional<QString>& m) {
            Receptor<Almacen>::enviar(receptor, [m](Almacen& a) { a.setError(a.errorRespuesta_, m); });
        });
    if (carga == Carga::ahora) {
        aplicar(leer(archivo_, reloj_.ahora(), *respuesta_));
        return;
    }
    desdeInicio_.start();
    cargador_ = std::thread([this, receptor = *receptor_, archivo = archivo_, ahora = reloj_.ahora()] {
        leido_ = leer(archivo, ahora, *respuesta_);
        Receptor<Almacen>::enviar(receptor, [](Almacen& a) { a.terminarCarga(); });
    });
}

Almacen::~Almacen()
{
    if (cargador_.joinable())
        cargador_.join();
}

namespace {

// Newest change first, ties in file order. The dates are read once and the
// order found on them: moving whole conversations while sorting would cost
// more than the reading.
QList<Conversacion> masRecientesPrimero(QList<Conversacion> lista)
{
    std::vector<std::pair<qint64, qsizetype>> orden;
    orden.reserve(size_t(lista.size()));
    for (qsizetype i = 0; i < lista.size(); ++i)
        orden.emplace_back(std::as_const(lista)[i].actualizada.toMSecsSinceEpoch(), i);
    std::stable_sort(orden.begin(), orden.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<Conversacion> ordenada;
    ordenada.reserve(lista.size());
    for (const auto& [fecha, i] : orden)
        ordenada << std::move(lista[i]);
    return ordenada;
}

}

Almacen::Leido Almacen::leer(const QString& archivo, const QDateTime& ahora, const RespuestaEnCurso& respuesta)
{
    // Another store of this process may still be writing the file.
    EscritorAlmacen::esperarArchivo(archivo);
    Leido leido;
    leido.carga = ArchivoLista::cargar(
        archivo, ahora,
        [&](const QByteArray& datos) {
            auto lectura = Codificacion::decodificarConversaciones(datos);
            leido.conversaciones = std::move(lectura.elementos);
            leido.ilegibles = std::move(lectura.ilegibles);
        },
        &leido.apartado);
    ArchivoLista::anotarIlegibles(archivo, leido.ilegibles);
    const QList<RespuestaEnCurso::Copia> previas = respuesta.previas();
    leido.conPrevias = !previas.isEmpty();
    leido.fusionadas = RespuestaEnCurso::fusionar(leido.conversaciones, previas);
    if (leido.fusionadas > 0)
        Registro::anotar(QStringLiteral("Respuestas a medias recuperadas: %1").arg(leido.fusionadas));
    leido.conversaciones = masRecientesPrimero(std::move(leido.conversaciones));
    // The newest is selected first: decoded here, not on the window's thread.
    if (!leido.conversaciones.isEmpty())
        std::as_const(leido.conversaciones).first().mensajes.lista();
    return leido;
}

void Almacen::terminarCarga()
{
    // Also reached by a queued hop after esperarGuardado already applied it.
    if (cargado_)
        return;
    if (cargador_.joinable())
        cargador_.join();
    if (!leido_)
        return;
    aplicar(*std::exchange(leido_, std::nullopt));
    Registro::anotar(
        QStringLiteral("Conversaciones leídas: %1 en %2 ms").arg(conversaciones_.size()).arg(desdeInicio_.elapsed()));
}

// What was made while the file was read stays in front; the file's
// conversations follow in their loaded order.
void Almacen::aplicar(Leido leido)
{
    ilegibles_ = std::move(leido.ilegibles);
    sinGuardar_ = leido.carga == ArchivoLista::Carga::atascada;
    const bool apartada = leido.carga == ArchivoLista::Carga::apartada;
    if (apartada)
        apartado_ = leido.apartado;
    if (conversaciones_.isEmpty()) {
        conversaciones_ = std::move(leido.conversaciones);
    } else {
        QSet<QUuid> hechas;
        for (const Conversacion& c : std::as_const(conversaciones_))
            hechas.insert(c.id);
        conversaciones_.reserve(conversaciones_.size() + leido.conversaciones.size());
        for (Conversacion& c : leido.conversaciones)
            if (!hechas.contains(c.id))
                conversaciones_ << std::move(c);
    }
    for (const Conversacion& c : std::as_const(conversaciones_))
        if (!ultimoSello_.isValid() || c.actualizada > ultimoSello_)
            ultimoSello_ = c.actualizada;
    ultimoIndice_ = -1;
    cargado_ = true;
    if (!conversaciones_.isEmpty())
        emit conversacionesCambiadas();
    if (!seleccion_ && !conversaciones_.isEmpty())
        setSeleccion(conversaciones_.first().id);
    emit cargadoCambiado();
    if (apartada)
        emit apartadoCambiado();
    // The answers taken from their own file are written into the store,
    // which lets that file go.
    if (std::exchange(guardadoPendiente_, false) || leido.conPrevias)
        guardar();
}

void Almacen::alCargar(QObject* contexto, std::function<void()> hacer)
{
    if (cargado_) {
        hacer();
        return;
    }
    auto conexion = std::make_shared<QMetaObject::Connection>();
    *conexion = connect(this, &Almacen::cargadoCambiado, contexto, [conexion, hacer = std::move(hacer)] {
        QObject::disconnect(*conexion);
        hacer();
    });
}

void Almacen::descartarApartado()
{
    if (!apartado_)
        return;
    apartado_.reset();
    emit apartadoCambiado();
}

void Almacen::esperarGuardado()
{
    terminarCarga();
    escritor_->esperar();
    respuesta_->esperar();
}

bool Almacen::esperarGuardado(std::chrono::milliseconds limite)
{
    terminarCarga();
    return escritor_->esperar(limite);
}

EscritorAlmacen::Instantanea Almacen::instantanea() const { return {conversaciones_, ilegibles_}; }

void Almacen::setSeleccion(std::optional<QUuid> id)
{
    SOLO_HILO_GUI();
    if (id == seleccion_)
        return;
    if (id && mensajesALaMano(*id) && !abrir(*id)) {
        setSeleccion(conversaciones_.isEmpty() ? std::nullopt : std::optional(conversaciones_.first().id));
        return;
    }
    seleccion_ = id;
    emit seleccionCambiada();
}

bool Almacen::abrir(const QUuid& id)
{
    const qsizetype i = indice(id);
    if (i < 0)
        return true;
    usar(id);
    const auto motivo = std::as_const(conversaciones_)[i].mensajes.motivoIlegible();
    if (!motivo)
        return true;
    apartar(i, *motivo);
    return false;
}

bool Almacen::mensajesALaMano(const QUuid& id)
{
    const qsizetype i = indice(id);
    if (i < 0)
        return true;
    const Mensajes& mensajes = std::as_const(conversaciones_)[i].mensajes;
    if (!mensajes.codificada())
        return true;
    usar(id);
    if (leyendoMensajes_ == id)
        return false;
    leyendoMensajes_ = id;
    const quint64 numero = ++lecturaMensajes_;
    // The copy shares the bytes: decoding it fills the stored list.
    lecturas_.lanzar([receptor = *receptor_, numero, id, mensajes] {
        mensajes.lista();
        Receptor<Almacen>::enviar(receptor, [numero, id](Almacen& a) { a.alLeerMensajes(numero, id); });
    });
    return false;
}

void Almacen::alLeerMensajes(quint64 numero, const QUuid& id)
{
    if (numero != lecturaMensajes_)
        return;
    leyendoMensajes_.reset();
    // Gone meanwhile, or changed (and so decoded) here already.
    if (indice(id) < 0)
        return;
    if (!abrir(id)) {
        if (seleccion_ == id)
            setSeleccion(conversaciones_.isEmpty() ? std::nullopt : std::optional(conversaciones_.first().id));
        return;
    }
    emit mensajesLeidos(id);
}

// As the load does with a conversation it cannot read: logged, out of the
// list, and written back in its place as it was.
void Almacen::apartar(qsizetype i, const QString& motivo)
{
    const QByteArray json = Codificacion::unir({Codificacion::codificar(conversaciones_[i])});
    const Codificacion::Ilegible ilegible{i, QJsonDocument::fromJson(json).array().first(), motivo};
    ArchivoLista::anotarIlegibles(archivo_, {ilegible});
    const auto donde = std::find_if(ilegibles_.begin(), ilegibles_.end(),
                                    [&](const Codificacion::Ilegible& x) { return x.posicion > i; });
    ilegibles_.insert(donde, ilegible);
    usos_.remove(conversaciones_[i].id);
    conversaciones_.removeAt(i);
    ultimoIndice_ = -1;
    emit conversacionesCambiadas();
}

void Almacen::usar(const QUuid& id) const
{
    usos_.insert(id, reloj_.monotono());
    if (!compactacion_.pendiente())
        compactacion_ = reloj_.despues(esperaSinUso, const_cast<Almacen*>(this),
                                       [this] { const_cast<Almacen*>(this)->compactar(); });
}

// Messages unused for a while go back to bytes; the selection stays decoded,
// since the window shows it.
void Almacen::compactar()
{
    const auto ahora = reloj_.monotono();
    bool quedan = false;
    for (qsizetype i = 0; i < conversaciones_.size(); ++i) {
        const Conversacion& c = std::as_const(conversaciones_)[i];
        if (!c.mensajes.decodificada() || c.id == seleccion_)
            continue;
        const auto uso = usos_.constFind(c.id);
        if (uso != usos_.cend() && ahora - *uso < esperaSinUso) {
            quedan = true;
            continue;
        }
        // Writing detaches the list: c may then be in a buffer the writer's
        // thread is about to free.
        const QUuid id = c.id;
        conversaciones_[i].mensajes.compactar();
        usos_.remove(id);
    }
    if (quedan)
        compactacion_ = reloj_.despues(esperaSinUso, this, [this] { compactar(); });
}

qsizetype Almacen::indice(const QUuid& id) const
{
    if (ultimoIndice_ >= 0 && ultimoIndice_ < conversaciones_.size() && conversaciones_[ultimoIndice_].id == id)
        return ultimoIndice_;
    for (qsizetype i = 0; i < conversaciones_.size(); ++i)
        if (conversaciones_[i].id == id)
            return ultimoIndice_ = i;
    return -1;
}

std::optional<Conversacion> Almacen::conversacion(const QUuid& id) const
{
    const qsizetype i = indice(id);
    if (i < 0)
        return std::nullopt;
    usar(id);
    return conversaciones_[i];
}

std::optional<Conversacion> Almacen::actual() const { return seleccion_ ? conversacion(*seleccion_) : std::nullopt; }

QString Almacen::nuevaCarpetaProyecto() const { return CarpetasMemoria::nuevaCarpetaProyecto(reloj_.ahora()); }

QUuid Almacen::nueva()
{
    const auto vacia = std::find_if(conversaciones_.cbegin(), conversaciones_.cend(),
                                    [](const Conversacion& c) { return c.mensajes.isEmpty(); });
    if (vacia != conversaciones_.cend()) {
        const QUuid id = vacia->id;
        setSeleccion(id);
        cambiar(id, true, [this](Conversacion& c) {
            if (!c.carpeta)
                c.carpeta = nuevaCarpetaProyecto();
            c.titulo = QStringLiteral("Proyecto nuevo");
            c.asistentes.reset();
            c.esReunion.reset();
            c.perfilID.reset();
        });
        return id;
    }
    Conversacion c;
    c.id = QUuid::createUuid();
    c.titulo = QStringLiteral("Proyecto nuevo");
    c.creada = reloj_.ahora();
    c.actualizada = sello();
    c.carpeta = nuevaCarpetaProyecto();
    conversaciones_.prepend(c);
    ultimoIndice_ = 0;
    emit conversacionesCambiadas();
    setSeleccion(c.id);
    guardar();
    return c.id;
}

// The list is ordered by these stamps: one is never earlier than the
// newest so far, so a clock set back cannot sort the conversation just
// used below older ones.
QDateTime Almacen::sello()
{
    const QDateTime ahora = reloj_.ahora();
    ultimoSello_ = !ultimoSello_.isValid() || ahora >= ultimoSello_ ? ahora : ultimoSello_.addMSecs(1);
    return ultimoSello_;
}

void Almacen::cambiar(const QUuid& id, bool guardarAhora, const std::function<void(Conversacion&)>& cambio)
{
    if (!abrir(id))
        return;
    const qsizetype i = indice(id);
    if (i < 0)
        return;
    const bool retirada = soltarLista();
    Conversacion& c = conversaciones_[i];
    // A shallow copy: only what the change touches gets copied.
    const Conversacion antes = c;
    cambio(c);
    c.actualizada = sello();
    if (!(c == antes))
        emit conversacionCambiada(id);
    if (guardarAhora || retirada)
        guardar();
}

// The last save may still share the list with the writer, and changing it
// then would copy every conversation on this thread: a save the writer has
// not begun is taken back, to be asked for again with the change in.
bool Almacen::soltarLista() { return !conversaciones_.isDetached() && escritor_->retirar(); }

void Almacen::anexarTexto(const QUuid& id, const QUuid& mensaje, const QString& texto, bool guardarAhora)
{
    if (texto.isEmpty() || !abrir(id))
        return;
    const qsizetype i = indice(id);
    if (i < 0)
        return;
    const bool retirada = soltarLista();
    Conversacion& c = conversaciones_[i];
    // Appended in place: a copy kept to compare would make every fragment
    // copy the whole growing answer. The message is nearly always the last.
    for (auto m = c.mensajes.rbegin(); m != c.mensajes.rend(); ++m) {
        if (m->id != mensaje)
            continue;
        m->texto += texto;
        c.actualizada = sello();
        emit conversacionCambiada(id);
        if (guardarAhora || retirada)
            guardar();
        else
            respuesta_->anotar(id, *m);
        return;
    }
}

void Almacen::empezarRespuesta(const QUuid& id, const QUuid& mensaje)
{
    const qsizetype i = indice(id);
    if (i < 0)
        return;
    // Read through a const list: a write of the store may share it.
    for (const Mensaje& m : std::as_const(conversaciones_)[i].mensajes)
        if (m.id == mensaje) {
            respuesta_->anotar(id, m);
            return;
        }
}

void Almacen::terminarRespuesta(const QUuid& mensaje) { respuesta_->terminada(mensaje); }

std::optional<QString> Almacen::errorGuardado() const { return errorAlmacen_ ? errorAlmacen_ : errorRespuesta_; }

void Almacen::setError(std::optional<QString>& donde, const std::optional<QString>& motivo)
{
    const auto antes = errorGuardado();
    donde = motivo;
    // Space may come back with no change to save: the whole list is
    // written again until it goes through.
    if (errorGuardado() && !reintentar_.pendiente())
        programarReintento();
    else if (!errorGuardado())
        reintentar_.cancelar();
    if (errorGuardado() != antes)
        emit errorGuardadoCambiado();
}

void Almacen::programarReintento()
{
    reintentar_ = reloj_.despues(reintento, this, [this] {
        if (!errorGuardado())
            return;
        guardar();
        programarReintento();
    });
}

void Almacen::guardar()
{
    // Never over a file not read yet: the load writes it once it has merged.
    if (!cargado_) {
        guardadoPendiente_ = true;
        return;
    }
    if (sinGuardar_) {
        Registro::anotar(QStringLiteral("No se guarda %1: el archivo ilegible no pudo apartarse").arg(archivo_));
        return;
    }
    escritor_->pedir(instantanea());
    // Everything streamed so far is in that save.
    respuesta_->guardado();
}

void Almacen::eliminar(const QUuid& id)
{
    const qsizetype quitadas = conversaciones_.removeIf([&](const Conversacion& c) { return c.id == id; });
    if (quitadas > 0) {
        usos_.remove(id);
        ultimoIndice_ = -1;
        emit conversacionesCambiadas();
    }
    if (seleccion_ == id)
        setSeleccion(conversaciones_.isEmpty() ? std::nullopt : std::optional(conversaciones_.first().id));
    guardar();
}

void Almacen::fijarCarpetaDePersona(const Perfil& perfil)
{
    QList<QUuid> fijadas;
    for (Conversacion& c : conversaciones_) {
        if (c.carpeta || c.perfilID != perfil.id)
            continue;
        c.carpeta = perfil.carpeta();
        fijadas << c.id;
    }
    if (fijadas.isEmpty())
        return;
    guardar();
    for (const QUuid& id : fijadas)
        emit conversacionCambiada(id);
}

QString Almacen::carpeta(const Conversacion& conversacion) const
{
    if (conversacion.carpeta)
        return *conversacion.carpeta;
    if (conversacion.perfilID)
        for (const Perfil& p : perfiles_.todos())
            if (p.id == *conversacion.perfilID)
                return p.carpeta();
    return CarpetasMemoria::raiz();
}

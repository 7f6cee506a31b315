#pragma once

#include "core/ArchivoLista.h"
#include "core/Codificacion.h"
#include "core/EscritorAlmacen.h"
#include "core/Modelos.h"
#include "core/RespuestaEnCurso.h"
#include "plataforma/GrupoTareas.h"
#include "plataforma/Receptor.h"
#include "plataforma/Reloj.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class Perfiles;

// Every conversation in memory and in "conversaciones.json", the selected
// one, and each conversation's working folder. The only writer of
// conversations. GUI thread only; the file is read and written on threads
// of its own.
class Almacen : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<Conversacion> conversaciones READ conversaciones NOTIFY conversacionesCambiadas)
    Q_PROPERTY(std::optional<QUuid> seleccion READ seleccion WRITE setSeleccion NOTIFY seleccionCambiada)
    Q_PROPERTY(bool cargado READ cargado NOTIFY cargadoCambiado)
    Q_PROPERTY(std::optional<QString> apartado READ apartado NOTIFY apartadoCambiado)
    Q_PROPERTY(std::optional<QString> errorGuardado READ errorGuardado NOTIFY errorGuardadoCambiado)

public:
    enum class Carga {
        ahora,          // read before the constructor returns
        enSegundoPlano, // read on a worker; the list fills when it ends
    };

    // Loads `carpetaDatos`/conversaciones.json once; `perfiles` tells the
    // folder of a conversation that belongs to a person.
    Almacen(Reloj& reloj, Perfiles& perfiles, const QString& carpetaDatos, Carga carga = Carga::ahora,
            QObject* parent = nullptr);
    // Waits for the load and writes what is still waiting.
    ~Almacen() override;

    // Newest change first right after loading; afterwards a new
    // conversation goes to the front and a changed one stays in place.
    const QList<Conversacion>& conversaciones() const { return conversaciones_; }
    std::optional<QUuid> seleccion() const { return seleccion_; }
    void setSeleccion(std::optional<QUuid> id);
    // A copy of the selected conversation; change it only through cambiar.
    std::optional<Conversacion> actual() const;
    std::optional<Conversacion> conversacion(const QUuid& id) const;
    // Whether a conversation's messages can be read without decoding them
    // here. When not, they are decoded off this thread and
    // mensajesLeidos tells when they can.
    bool mensajesALaMano(const QUuid& id);

    // Selects the first empty conversation (made a fresh project) or a new
    // one at the front, saves, and returns its id.
    QUuid nueva();
    // Edits one conversation in place and stamps `actualizada`; an unknown
    // id changes and writes nothing.
    void cambiar(const QUuid& id, bool guardar, const std::function<void(Conversacion&)>& cambio);
    // Appends streamed text to one message, as cambiar would but without
    // copying what is already there; an unknown id or an empty text does
    // nothing. Unsaved, the text so far goes to the answer's own file.
    void anexarTexto(const QUuid& id, const QUuid& mensaje, const QString& texto, bool guardar);
    // An answer starts: it goes to the answer's own file at once, empty, so
    // that a crash before its first word still leaves it, cut, in the store.
    void empezarRespuesta(const QUuid& id, const QUuid& mensaje);
    // The answer ended: nothing of it is left to take back after a crash.
    void terminarRespuesta(const QUuid& mensaje);
    void guardar();
    void eliminar(const QUuid& id);
    // Before a person is forgotten: their conversations without a folder
    // of their own keep the person's memory folder instead of falling back
    // to the projects root. `actualizada` stays, since nothing was said.
    void fijarCarpetaDePersona(const Perfil& perfil);
    // The working folder: its own, else its person's memory folder, else
    // the projects root. Creates nothing but the root.
    QString carpeta(const Conversacion& conversacion) const;

    QString archivo() const { return archivo_; }
    QString nuevaCarpetaProyecto() const;

    // False while the file is being read. Until then the list holds only
    // what was made meanwhile; saves wait, and the file's conversations
    // join the list after them.
    bool cargado() const { return cargado_; }
    // Runs `hacer` once the file has been read: now, or when it is.
    void alCargar(QObject* contexto, std::function<void()> hacer);
    // Where the unreadable file of this start was moved, until the user
    // has been told.
    std::optional<QString> apartado() const { return apartado_; }
    void descartarApartado();

    // Why the conversations or a streaming answer could not be written
    // ("el disco está lleno"), while they cannot; the save is tried again
    // every `reintento` until it goes through.
    std::optional<QString> errorGuardado() const;
    static constexpr std::chrono::seconds reintento{30};

    // A conversation's messages stay the file's bytes until it is opened,
    // changed or asked for; after this long unused they go back to bytes.
    static constexpr std::chrono::minutes esperaSinUso{2};

    // Blocks until the load and every save asked for so far are on disk.
    void esperarGuardado();
    // As esperarGuardado, up to `limite` for the writing: false when a
    // write is still under way.
    bool esperarGuardado(std::chrono::milliseconds limite);

signals:
    // The list as a whole changed (an insertion, a removal).
    void conversacionesCambiadas();
    // One conversation changed through cambiar; the list is otherwise as it was.
    void conversacionCambiada(const QUuid& id);
    void seleccionCambiada();
    void cargadoCambiado();
    void apartadoCambiado();
    void errorGuardadoCambiado();
    // The messages mensajesALaMano sent off to decode are in memory.
    void mensajesLeidos(const QUuid& id);

private:
    struct Leido {
        QList<Conversacion> conversaciones; // sorted
        QList<Codificacion::Ilegible> ilegibles;
        ArchivoLista::Carga carga = ArchivoLista::Carga::ausente;
        QString apartado;
        // Answers a killed process left half-written, put into their messages.
        int fusionadas = 0;
        bool conPrevias = false;
    };
    static Leido leer(const QString& archivo, const QDateTime& ahora, const RespuestaEnCurso& respuesta);
    void terminarCarga();
    void aplicar(Leido leido);
    qsizetype indice(const QUuid& id) const;
    // Decodes its messages; false when they do not decode, and then it has
    // been set aside as the load would have.
    bool abrir(const QUuid& id);
    void apartar(qsizetype i, const QString& motivo);
    void alLeerMensajes(quint64 numero, const QUuid& id);
    void usar(const QUuid& id) const;
    void compactar();
    EscritorAlmacen::Instantanea instantanea() const;
    bool soltarLista();
    void setError(std::optional<QString>& donde, const std::optional<QString>& motivo);
    void programarReintento();
    QDateTime sello();

    Reloj& reloj_;
    Perfiles& perfiles_;
    QString archivo_;
    QList<Conversacion> conversaciones_;
    std::optional<QUuid> seleccion_;
    // The newest `actualizada` in the list.
    QDateTime ultimoSello_;
    // Where the last cambiar found its conversation: streaming hits it again.
    mutable qsizetype ultimoIndice_ = -1;
    // Conversations a newer version wrote that this one cannot read: kept
    // out of the list and written back in their places.
    QList<Codificacion::Ilegible> ilegibles_;
    // The unreadable file could not be moved aside: never write over it.
    bool sinGuardar_ = false;
    // The last failure of each writer, while it lasts.
    std::optional<QString> errorAlmacen_;
    std::optional<QString> errorRespuesta_;
    Temporizador reintentar_;
    std::optional<QString> apartado_;
    bool cargado_ = false;
    // A save asked for before the file was read.
    bool guardadoPendiente_ = false;
    // When each decoded conversation was last used (monotonic).
    mutable QHash<QUuid, std::chrono::milliseconds> usos_;
    mutable Temporizador compactacion_;
    std::unique_ptr<EscritorAlmacen> escritor_;
    std::unique_ptr<RespuestaEnCurso> respuesta_;
    // Filled by the loading thread before it hands over.
    std::optional<Leido> leido_;
    std::thread cargador_;
    QElapsedTimer desdeInicio_;
    // The conversation whose messages are being decoded off this thread,
    // and the number of that request: an older one comes back stale.
    std::optional<QUuid> leyendoMensajes_;
    quint64 lecturaMensajes_ = 0;
    ReceptorPropio<Almacen> receptor_{*this};
    // Decodes of opened conversations; ended before the receptor closes.
    GrupoTareas lecturas_;
};

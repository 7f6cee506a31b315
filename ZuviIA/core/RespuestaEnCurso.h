#pragma once

#include "core/Modelos.h"
#include "plataforma/Reloj.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

// The answers that stream now, kept in a small file of their own beside the
// store ("respuesta-en-curso.json") so that a crash loses at most their last
// second. Streaming never rewrites the whole store, whose cost grows with
// the history; this file holds only what the store may not have yet.
//
// GUI thread only; the file is read and written, in order, on a thread of
// its own.
class RespuestaEnCurso : public QObject {
    Q_OBJECT

public:
    // One answer as it stood at the last write, with what rebuilds its
    // message when the store never saw it. Files of older versions hold
    // no date nor agent.
    struct Copia {
        QUuid conversacion;
        QUuid mensaje;
        QString texto;
        QDateTime fecha{};
        std::optional<AgenteCLI> agente{};
        bool operator==(const Copia&) const = default;
    };

    // The note that ends an answer cut short by the application's end.
    static QString nota();
    static constexpr std::chrono::seconds intervalo{1};

    // `archivoAlmacen` is the store's file: this one lies beside it, and is
    // never emptied before a save of the store asked for earlier is on disk.
    // What a previous process left is read first, before any write: a file
    // that is not one, or holds entries that do not read, is set aside
    // beside it, and the entries that read are kept.
    // `alCambiarFallo` runs on the file's thread each time a run of failed
    // writes starts or ends.
    RespuestaEnCurso(Reloj& reloj, const QString& archivoAlmacen,
                     std::function<void(const std::optional<QString>&)> alCambiarFallo = {}, QObject* parent = nullptr);
    // Writes what is still waiting.
    ~RespuestaEnCurso() override;

    QString archivo() const { return archivo_; }

    // The whole answer so far: on disk within `intervalo`.
    void anotar(const QUuid& conversacion, const Mensaje& mensaje);
    // The store has just asked to write everything in memory: once that is
    // on disk the file goes (a failed write keeps it), and what waited to
    // be written is dropped, but for the answers still without words.
    void guardado();
    // The answer ended: its copy goes, words or not (call before the save
    // of the store that holds its end).
    void terminada(const QUuid& mensaje);
    // What the last process left, read on the file's thread; blocks until
    // it is (any thread but that one).
    QList<Copia> previas() const;

    // Blocks until every write and removal asked for so far is done.
    void esperar();

    // Puts each copy into its message: the longer text, then the note. A
    // message the store never saw is added at its conversation's end. A
    // copy whose conversation is gone, whose message is no longer an
    // answer, or already holds as much is left out. The number of messages
    // changed.
    static int fusionar(QList<Conversacion>& conversaciones, const QList<Copia>& copias);

    // Far above any answer's copy; a larger file is set aside unread.
    static constexpr qint64 tamanoMaximo = 16 * 1024 * 1024;

    struct Lectura {
        QList<Copia> copias;
        // The entries that did not decode: their place and why.
        QList<std::pair<qsizetype, QString>> descartadas;
    };
    static QByteArray codificar(const QList<Copia>& copias);
    // None for bytes that are not a JSON list at all.
    static std::optional<Lectura> decodificar(const QByteArray& datos);

private:
    struct Estado;
    void escribir();

    Reloj& reloj_;
    QString archivo_;
    std::shared_ptr<Estado> estado_;
    QThreadPool hilo_;
    std::shared_future<QList<Copia>> previas_;
    // Every answer streamed since the last save of the store.
    QHash<QUuid, Copia> copias_;
    bool sucio_ = false;
    std::optional<std::chrono::milliseconds> ultimaEscritura_;
    Temporizador pendiente_;
};

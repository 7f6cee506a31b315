#pragma once

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include "plataforma/Receptor.h"
#include "plataforma/Reloj.h"

#include <chrono>
#include <functional>

#include <memory>
#include <optional>

// The application's settings (domain "cl.norp.ZuviIA"), kept as an INI file
// in the XDG config folder. Reads fall back as the callers say; every write
// by this process emits cambiado(clave) and is seen at once by every reader
// in the process, while the file itself is written at most once a second,
// at quit and when this object goes. Safe to call from any thread.
//
// A file that cannot be read as settings is never written over: a damaged
// one is first copied aside, byte for byte, and only the lines that read
// are kept; one that cannot be read at all is left alone, and this run
// keeps its settings in memory.
class Ajustes : public QObject {
    Q_OBJECT

public:
    static constexpr const char* dominio = "cl.norp.ZuviIA";

    static constexpr std::chrono::seconds pausaEscritura{1};
    // Between tries of a write that failed.
    static constexpr std::chrono::seconds reintento{30};
    // Far above any real settings file: a larger one is set aside unread.
    static constexpr qint64 tamanoMaximo = 4 * 1024 * 1024;

    // What the file was when this object opened it, when not usable.
    struct Dano {
        enum class Caso {
            apartado,   // copied aside to `copia`; the lines that read are kept
            ilegible,   // left as it is and never written by this object
            sinGuardar, // read, but a write of this run failed
        };
        Caso caso;
        QString copia;
        QString motivo; // Spanish, for the user and the log
        // Apartado: some settings read and were kept.
        bool conservadas = true;
        bool operator==(const Dano&) const = default;
    };

    explicit Ajustes(const QString& archivo, Reloj& reloj = Reloj::sistema(), QObject* parent = nullptr);
    ~Ajustes() override;

    // Where a failed write and its end are told (qWarning by default).
    static void setAnotador(std::function<void(const QString&)> anotar);

    // $XDG_CONFIG_HOME/cl.norp.ZuviIA.conf.
    static QString archivoPorDefecto();

    bool contiene(const QString& clave) const;
    QVariant valor(const QString& clave) const;

    // A stored Bool is used; anything else gives the fallback.
    bool booleano(const QString& clave, bool porDefecto) const;
    std::optional<bool> booleanoOpcional(const QString& clave) const;
    // A stored text; anything else gives the fallback.
    QString texto(const QString& clave, const QString& porDefecto = {}) const;
    std::optional<QString> textoOpcional(const QString& clave) const;
    // A stored number; anything else gives the fallback.
    double real(const QString& clave, double porDefecto) const;
    QStringList listaTextos(const QString& clave) const;
    std::optional<QDateTime> fecha(const QString& clave) const;

    void escribir(const QString& clave, const QVariant& valor);
    void quitar(const QString& clave);

    QString archivo() const;
    // Writes what this object holds back to the file now.
    void volcar();

    std::optional<Dano> dano() const;
    // The user has read about it.
    void descartarDano();

    // The lines of an INI settings file that read as settings, each ended
    // by a line feed; none when the whole file reads.
    static std::optional<QByteArray> legibles(const QByteArray& datos);

signals:
    void cambiado(const QString& clave);
    void danoCambiado();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void pendiente();
    void programar();
    void reintentar();

    Reloj& reloj_;
    const QString archivo_;
    std::optional<Dano> dano_; // owner thread only
    bool sinGuardarDicho_ = false;
    // Where QSettings writes; the file is replaced from it.
    class Sombra;
    std::shared_ptr<Sombra> sombra_;
    // The file could not be read: it is never written this run.
    bool soloMemoria_ = false;
    bool cerrando_ = false;
    bool fallando_ = false; // guarded by mutex_
    mutable QMutex mutex_;
    std::unique_ptr<QSettings> settings_;
    bool programado_ = false; // guarded by mutex_
    Temporizador volcado_;    // owner thread only
    ReceptorPropio<Ajustes> receptor_{*this};
};

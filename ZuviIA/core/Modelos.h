#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

class Ajustes;

// The agent tool of a turn.
enum class AgenteCLI { claude, codex };

// How much the agent may do without asking.
enum class NivelPermiso { responder, editar, total };

// The Claude model of a long-lived session.
enum class ModeloClaude { rapido, calidad, ligero };

QString valorCrudo(AgenteCLI agente);
QString valorCrudo(NivelPermiso nivel);
QString valorCrudo(ModeloClaude modelo);

// Exact raw-value matches; anything else gives no value.
std::optional<AgenteCLI> agenteDesde(const QString& crudo);
std::optional<NivelPermiso> nivelDesde(const QString& crudo);
std::optional<ModeloClaude> modeloDesde(const QString& crudo);

QList<AgenteCLI> todosLosAgentes();
QList<NivelPermiso> todosLosNiveles();
QList<ModeloClaude> todosLosModelos();

// The "modeloClaude" setting, read anew on every call: anything but the
// three raw values reads as rapido.
namespace ModeloClaudeActual {
ModeloClaude leer(const Ajustes& ajustes);
void escribir(ModeloClaude modelo, Ajustes& ajustes);
}

// One message of a conversation.
struct Mensaje {
    // The raw value is what the store file holds.
    enum class Rol { usuario, agente, error, acta };

    QUuid id;
    Rol rol = Rol::usuario;
    QString texto;
    QDateTime fecha;
    std::optional<AgenteCLI> agente;
    std::optional<QString> autor;
    // Keys a newer version wrote, kept to be written back as they were.
    QJsonObject otras{};

    // A new message with a fresh random id, made at `fecha` (the caller's
    // clock).
    static Mensaje nuevo(Rol rol, QString texto, QDateTime fecha, std::optional<AgenteCLI> agente = std::nullopt,
                         std::optional<QString> autor = std::nullopt);

    bool operator==(const Mensaje&) const = default;
};

QString valorCrudo(Mensaje::Rol rol);
std::optional<Mensaje::Rol> rolDesde(const QString& crudo);

// A conversation's messages. Read from the store file they stay the file's
// bytes (a JSON list, checked when read) until something reads them, are
// decoded then, once, and can go back to bytes when unused; a change works
// on the decoded list and drops the bytes. Reading decodes; copies share
// what they can, also across threads.
class Mensajes {
public:
    using const_iterator = QList<Mensaje>::const_iterator;
    using const_reverse_iterator = QList<Mensaje>::const_reverse_iterator;
    using iterator = QList<Mensaje>::iterator;
    using reverse_iterator = QList<Mensaje>::reverse_iterator;

    // How much of the newest agent answer is kept beside the bytes: more
    // than a sidebar caption shows.
    static constexpr qsizetype largoResumen = 400;

    Mensajes() = default;
    Mensajes(QList<Mensaje> lista) : lista_(std::move(lista)) {}
    Mensajes(std::initializer_list<Mensaje> lista) : lista_(lista) {}
    // `json` holds `cuantos` valid messages; `respuesta` is the start of the
    // newest agent answer, when there is one.
    static Mensajes codificados(QByteArray json, qsizetype cuantos, std::optional<QString> respuesta);

    // Decoded (once) when only bytes are held; a list whose bytes do not
    // decode reads as empty: see motivoIlegible.
    const QList<Mensaje>& lista() const;
    operator const QList<Mensaje>&() const { return lista(); }

    qsizetype size() const;
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    const Mensaje& first() const { return lista().first(); }
    const Mensaje& last() const { return lista().last(); }
    const Mensaje& at(qsizetype i) const { return lista().at(i); }
    const Mensaje& operator[](qsizetype i) const { return lista()[i]; }
    Mensaje value(qsizetype i) const { return lista().value(i); }
    const Mensaje* data() const { return lista().data(); }
    const_iterator begin() const { return lista().begin(); }
    const_iterator end() const { return lista().end(); }
    const_iterator cbegin() const { return lista().cbegin(); }
    const_iterator cend() const { return lista().cend(); }
    const_reverse_iterator rbegin() const { return lista().rbegin(); }
    const_reverse_iterator rend() const { return lista().rend(); }
    const_reverse_iterator crbegin() const { return lista().crbegin(); }
    const_reverse_iterator crend() const { return lista().crend(); }

    // To change the list: the bytes are no longer its truth.
    QList<Mensaje>& editar();
    Mensaje& first() { return editar().first(); }
    Mensaje& last() { return editar().last(); }
    Mensaje& operator[](qsizetype i) { return editar()[i]; }
    Mensaje* data() { return editar().data(); }
    iterator begin() { return editar().begin(); }
    iterator end() { return editar().end(); }
    reverse_iterator rbegin() { return editar().rbegin(); }
    reverse_iterator rend() { return editar().rend(); }
    void append(const Mensaje& m) { editar().append(m); }
    void insert(qsizetype i, const Mensaje& m) { editar().insert(i, m); }
    void resize(qsizetype n) { editar().resize(n); }
    void clear() { *this = Mensajes(); }
    Mensajes& operator<<(const Mensaje& m)
    {
        editar() << m;
        return *this;
    }

    // The bytes as read, while they are still the list's truth; else empty.
    QByteArray json() const;
    // Held as bytes only, nothing decoded.
    bool codificada() const;
    // Whether the list is decoded now (and so held in memory as values).
    bool decodificada() const;
    // Decodes now; the reason when the bytes do not decode, none when they do.
    std::optional<QString> motivoIlegible() const;
    // Back to bytes alone: a decoded list keeps its bytes, a changed one is
    // encoded again.
    void compactar();
    // The newest agent answer, at most `largo` characters (all when
    // negative); none when there is no agent answer. Decodes nothing when
    // the bytes are held and `largo` is within largoResumen.
    std::optional<QString> ultimaRespuesta(qsizetype largo) const;

    bool operator==(const Mensajes& otros) const;
    bool operator==(const QList<Mensaje>& otros) const { return lista() == otros; }

private:
    struct Bloque;
    // The bytes and, once read, their decoding, shared by every copy.
    std::shared_ptr<Bloque> bloque_;
    // The list when it is not held as bytes.
    QList<Mensaje> lista_;
};

// One conversation with the agent, or one meeting.
struct Conversacion {
    QUuid id;
    QString titulo;
    Mensajes mensajes;
    QDateTime creada;
    QDateTime actualizada;
    std::optional<QString> sesionClaude;
    std::optional<QUuid> perfilID;
    std::optional<QString> carpeta;
    std::optional<bool> esReunion;
    std::optional<QStringList> asistentes;
    // Keys a newer version wrote, kept to be written back as they were.
    QJsonObject otras{};

    bool operator==(const Conversacion&) const = default;
};

// One known person.
struct Perfil {
    QUuid id;
    QString nombre;
    QDateTime creado;
    QDateTime ultimaVisita;
    qint64 visitas = 1;
    // Keys a newer version wrote, kept to be written back as they were.
    QJsonObject otras{};

    // The person's memory folder, where it is or will be; creates nothing
    // but the projects root.
    QString carpeta() const;

    bool operator==(const Perfil&) const = default;
};

size_t qHash(const Mensaje& mensaje, size_t semilla = 0);
size_t qHash(const Conversacion& conversacion, size_t semilla = 0);
size_t qHash(const Perfil& perfil, size_t semilla = 0);

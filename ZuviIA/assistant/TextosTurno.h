#pragma once

#include "core/Modelos.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The fixed texts of an agent turn and the rules that pick them.
namespace TextosTurno {

// Exit codes that do not come from a process.
inline constexpr int codigoLanzamiento = -1; // the session or the process did not start
inline constexpr int codigoVigilancia = -2;  // the watchdog closed a silent turn
inline constexpr int codigoCancelado = 15;   // cancelled (also a terminated Codex process)

// The watchdog's error text; when the agent wrote an error line of its own
// on standard error, why follows (see explicarFalla), so the user sees it.
QString sinSenales(const QString& errores = QString(), AgenteCLI agente = AgenteCLI::claude);
// The watchdog's log line, naming the agent that went quiet.
QString registroSinSenales(AgenteCLI agente);

// Known refusals of the agents (not logged in, no API key, no network,
// full control as root) as a short Spanish sentence that says what to do;
// none for any other text.
std::optional<QString> explicarError(const QString& texto, AgenteCLI agente);

// The agent's own error lines in its standard error: from the last line
// that is one (Codex's "ERROR: ..." and "Reconnecting... n/m ...", an
// "Error: ...") to the end; without one, for Claude, which echoes nothing,
// its last line; else empty. The rest is never shown: Codex echoes
// the whole prompt there, project context and paths included.
QString avisoDelAgente(const QString& errores, AgenteCLI agente);

// Why a turn failed, from its standard error: the known refusal as its
// sentence, any other as errorDesconocido; none when the agent wrote no
// error line of its own.
std::optional<QString> explicarFalla(const QString& errores, AgenteCLI agente);

// The sentences of an account not signed in (or a key refused), of no
// connection, and of an account without credit.
QString sinSesion(AgenteCLI agente);
QString sinConexion(AgenteCLI agente);
QString sinSaldo(AgenteCLI agente);

// A Claude Code retry ("api_retry") that retrying cannot mend (the
// account or the key refused, no credit): its sentence; none otherwise.
std::optional<QString> rechazoClaude(std::optional<int> estado, const QString& causa);

// An error the agent reported, as the user reads it: the known ones as
// their sentence, any other as errorDesconocido.
QString errorDelAgente(const QString& texto, AgenteCLI agente);

// An error no row knows, in one Spanish sentence: the agent's own words
// (English, JSON) go to the log only.
QString errorDesconocido(AgenteCLI agente);
// The log line that keeps them.
QString registroError(AgenteCLI agente, const QString& detalle);

// The project folder is gone: the agent cannot work there.
QString carpetaPerdida(const QString& carpeta);
// The text is that sentence (its message then offers another folder).
bool esCarpetaPerdida(const QString& texto);

// The longest instruction a person may give, in characters as the person
// counts them (grapheme clusters: an emoji, a family of emoji or a letter
// with its accents is one). Claude's models read 200,000 tokens at most, its own prompt,
// tools and the resumed conversation included; Codex refuses a turn over
// 1,048,576 characters. 100,000 characters are 25,000 to 50,000 tokens of
// text or code, which leaves room for the rest in both.
inline constexpr qsizetype largoMaximoInstruccion = 100000;
// Characters in `texto` as a person counts them; a lone half of a
// surrogate pair is one.
qsizetype caracteres(QStringView texto);
// The sentence that refuses a longer instruction; none when it fits.
std::optional<QString> instruccionLarga(const QString& instruccion);

// Claude Code refuses to skip permissions for root: level "total" is
// refused before launching, never lowered behind the user's back.
bool rechazaNivel(AgenteCLI agente, NivelPermiso nivel, bool comoRoot);
QString raizSinControlTotal();

// What a reply that is still empty (trimmed) at the end of a turn reads
// instead; none when it has text. `error` is the text handed to the end of
// the turn, `errores` the standard error collected during it; `error` wins
// when given, even empty.
// A known refusal in `errores` reads as its sentence.
std::optional<QString> respuestaVacia(const QString& respuesta, int codigo, bool interrumpido,
                                      const std::optional<QString>& error, const QString& errores, AgenteCLI agente);

// The line that follows a reply with text that did not finish: "Detenido."
// when the user stopped it, a Spanish error when the agent died or went
// silent; none when the agent finished (code 0 and no error).
std::optional<QString> respuestaCortada(int codigo, bool interrumpido, const std::optional<QString>& error,
                                        const QString& errores, AgenteCLI agente);

// Why the agent is retrying its requests, from what it reports.
enum class Reintento { sinConexion, sesion, limite, saturado, falla };
// Which retry this is, of how many the agent will make.
struct Cuenta {
    int intento = 0;
    int maximo = 0;
};
// The activity line while the agent retries: the turn is not thinking.
// With the count, it says which retry it is ("reintento 2 de 10…").
QString reintentando(AgenteCLI agente, Reintento porque, std::optional<Cuenta> cuenta = std::nullopt);
// Claude Code's notice of a retry ("api_retry"): its HTTP status (none
// when no answer came) and its error category.
Reintento reintentoClaude(std::optional<int> estado, const QString& causa);
// A chunk of Codex's standard error holds a retry line ("Reconnecting...
// 1/5 (cause)") or the line of its WebSocket given up for HTTPS, which
// carries the refusal seconds before its retries end: why, or none.
std::optional<Reintento> reintentoCodex(const QString& trozo);
// Retrying cannot mend it: the account or the key is refused.
bool sinRemedio(Reintento porque);
// The log line when the retry notice changes.
QString registroReintento(AgenteCLI agente, const QString& frase);

// The error message of a turn whose agent has no executable.
QString noInstalado(AgenteCLI agente);

// The log line of the Codex fallback.
QString sinCodex();

// A conversation's title from the first shown text, without the
// assistant's name (and a greeting before it) said in front.
QString titulo(const QString& mostrado);
// The text without the name called at its start: "Oye Zuvi, qué hora es"
// gives "Qué hora es"; a text that is only the call stays whole.
QString sinLlamada(const QString& texto);

// A background task's title from its instruction.
QString tituloFondo(const QString& pedido);

// The text of a background message that ended without any.
QString fondoSinRespuesta();

// Log lines of background tasks.
QString pasaAFondo(const QString& titulo, int enFondo);
QString terminoEnFondo(const QString& titulo);

// One piece of work for the spoken summary: what was asked and the phrase
// of what it is doing now.
struct Trabajo {
    QString que;
    std::optional<QString> actividad;
};

// `resumenTrabajo`: the running turn (when there is one) and the
// background tasks, oldest first.
QString resumen(const std::optional<Trabajo>& enCurso, const QList<Trabajo>& fondo);

}

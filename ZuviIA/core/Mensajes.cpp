#include "core/Codificacion.h"
#include "core/Modelos.h"

#include <atomic>
#include <mutex>

struct Mensajes::Bloque {
    Bloque(QByteArray j, qsizetype n, std::optional<QString> r)
        : json(std::move(j)), cuantos(n), respuesta(std::move(r))
    {
    }

    // Fixed when made: read by any thread without the lock.
    const QByteArray json;
    const qsizetype cuantos;
    const std::optional<QString> respuesta;

    std::mutex mutex;
    std::atomic<bool> leido{false};
    // Set once, under the lock, before `leido`.
    QList<Mensaje> lista;
    std::optional<QString> error;
};

namespace {

std::optional<QString> respuestaDe(const QList<Mensaje>& lista, qsizetype largo)
{
    for (auto m = lista.crbegin(); m != lista.crend(); ++m)
        if (m->rol == Mensaje::Rol::agente)
            return largo < 0 ? m->texto : m->texto.left(largo);
    return std::nullopt;
}

}

Mensajes Mensajes::codificados(QByteArray json, qsizetype cuantos, std::optional<QString> respuesta)
{
    Mensajes m;
    m.bloque_ = std::make_shared<Bloque>(std::move(json), cuantos, std::move(respuesta));
    return m;
}

const QList<Mensaje>& Mensajes::lista() const
{
    if (!bloque_)
        return lista_;
    Bloque& b = *bloque_;
    if (!b.leido.load(std::memory_order_acquire)) {
        std::lock_guard cerrojo(b.mutex);
        if (!b.leido.load(std::memory_order_relaxed)) {
            try {
                b.lista = Codificacion::decodificarMensajes(b.json);
            } catch (const std::exception& e) {
                b.error = QString::fromUtf8(e.what());
            }
            b.leido.store(true, std::memory_order_release);
        }
    }
    return b.lista;
}

qsizetype Mensajes::size() const
{
    if (!bloque_)
        return lista_.size();
    if (bloque_->leido.load(std::memory_order_acquire))
        return bloque_->lista.size();
    return bloque_->cuantos;
}

QList<Mensaje>& Mensajes::editar()
{
    if (bloque_) {
        lista_ = lista();
        bloque_.reset();
    }
    return lista_;
}

QByteArray Mensajes::json() const { return bloque_ ? bloque_->json : QByteArray(); }

bool Mensajes::codificada() const { return bloque_ && !bloque_->leido.load(std::memory_order_acquire); }

bool Mensajes::decodificada() const { return !codificada(); }

std::optional<QString> Mensajes::motivoIlegible() const
{
    lista();
    if (!bloque_)
        return std::nullopt;
    return bloque_->error;
}

void Mensajes::compactar()
{
    if (bloque_) {
        if (bloque_->leido.load(std::memory_order_acquire))
            bloque_ = std::make_shared<Bloque>(bloque_->json, bloque_->cuantos, bloque_->respuesta);
        return;
    }
    bloque_ = std::make_shared<Bloque>(Codificacion::codificar(lista_), lista_.size(),
                                       respuestaDe(lista_, largoResumen));
    lista_ = {};
}

std::optional<QString> Mensajes::ultimaRespuesta(qsizetype largo) const
{
    if (bloque_ && largo >= 0 && largo <= largoResumen) {
        if (!bloque_->respuesta)
            return std::nullopt;
        return bloque_->respuesta->left(largo);
    }
    return respuestaDe(lista(), largo);
}

bool Mensajes::operator==(const Mensajes& otros) const
{
    if (bloque_ && otros.bloque_ && (bloque_ == otros.bloque_ || bloque_->json == otros.bloque_->json))
        return true;
    return lista() == otros.lista();
}

#pragma once

#include <QList>

#include <mutex>
#include <utility>

// What a callback of another thread reports, for the test to read: each
// call appended under the list's own lock, read as a copy.
template <typename T>
class Anotadas {
public:
    void anotar(T valor)
    {
        std::lock_guard g(mutex_);
        lista_.push_back(std::move(valor));
    }

    // The callback that appends what it is called with.
    auto anotador()
    {
        return [this](const T& valor) { anotar(valor); };
    }

    QList<T> lista() const
    {
        std::lock_guard g(mutex_);
        return lista_;
    }

    int cuantas() const
    {
        std::lock_guard g(mutex_);
        return int(lista_.size());
    }

private:
    mutable std::mutex mutex_;
    QList<T> lista_;
};

// The first values and the second ones of calls that report two.
template <typename A, typename B>
std::pair<QList<A>, QList<B>> mitades(const QList<std::pair<A, B>>& pares)
{
    std::pair<QList<A>, QList<B>> m;
    for (const auto& [a, b] : pares) {
        m.first << a;
        m.second << b;
    }
    return m;
}

#pragma once

#include <QByteArray>

class QFile;

// A file's bytes without copying them in: mapped while a read lease makes any
// other program that opens the file to write, or truncates it, wait until we
// let go. A page truncated under a mapping would kill the reader (SIGBUS).
// Where no lease can be had (another writer has it open, a file system
// without leases), the bytes are read in as usual.
class ArchivoMapeado {
public:
    // archivo must be open for reading and stay open while this lives.
    explicit ArchivoMapeado(QFile& archivo);
    ~ArchivoMapeado();
    ArchivoMapeado(const ArchivoMapeado&) = delete;
    ArchivoMapeado& operator=(const ArchivoMapeado&) = delete;

    // Valid while this lives: a mapped file's bytes are not copied.
    const QByteArray& datos() const { return datos_; }
    bool mapeado() const { return mapa_ != nullptr; }

private:
    QFile& archivo_;
    uchar* mapa_ = nullptr;
    bool arrendado_ = false;
    QByteArray datos_;
};

#include "projects/AjustesSala.h"

#include "plataforma/Ajustes.h"

namespace AjustesSala {

namespace {

const QString claveEscuchaSiempre = QStringLiteral("escuchaSiempre");
const QString claveIgnorarMusica = QStringLiteral("ignorarMusica");
const QString claveModoGrupo = QStringLiteral("modoGrupo");

}

bool escuchaSiempre(const Ajustes& ajustes)
{
    if (!ajustes.contiene(claveEscuchaSiempre))
        return true;
    return ajustes.valor(claveEscuchaSiempre).toBool();
}

bool ignorarMusica(const Ajustes& ajustes)
{
    return ajustes.booleano(claveIgnorarMusica, true);
}

bool modoGrupo(const Ajustes& ajustes)
{
    return ajustes.booleano(claveModoGrupo, false);
}

void setModoGrupo(Ajustes& ajustes, bool valor)
{
    ajustes.escribir(claveModoGrupo, valor);
}

}

"""Diseño de voz: lo que la descripción escrita dice de la voz, la voz
diseñada que vale sobre la referencia actual, la memoria que pide el modelo
de diseño y la voz original que el instalador diseña una vez."""

import json
import math
import os
import re
import shutil
import unicodedata

from .comun import ErrorPeticion, escribir_wav, memoria_libre

# Lo que Python y PyTorch necesitan además de los pesos: una quinta parte,
# y nunca menos de 300 MB.
MARGEN_MEMORIA = 300000000
DESCRIPCION_ORIGINAL = "Voz masculina grave y serena, español latinoamericano neutro, tono cercano."
FRASE_DISENO = "Hola, soy la zuvi. Cuéntame en qué proyecto trabajamos hoy y lo preparo enseguida."


def plegar(texto):
    sin_marcas = "".join(c for c in unicodedata.normalize("NFD", texto.lower())
                         if unicodedata.category(c) != "Mn")
    return re.findall(r"[a-z]+", sin_marcas)


LATINA = "es-419"
ESPANA = "es"

# Frases (de una o dos palabras, plegadas) que fijan la región y el género
# de la voz, juntos cuando la palabra los dice juntos: "mexicano" no puede
# concordar con "voz", así que habla de un hombre; "mexicana" sí concuerda
# ("voz mexicana") y no dice el género. "español" a secas no dice región:
# por defecto la voz es latinoamericana.
RASGOS = {
    "espanol latinoamericano": {"region": LATINA}, "espanol latino": {"region": LATINA},
    "espanol neutro": {"region": LATINA}, "espanol de america": {"region": LATINA},
    "espanol de espana": {"region": ESPANA}, "espanol peninsular": {"region": ESPANA},
    "latinoamericana": {"region": LATINA}, "latinoamericano": {"region": LATINA, "genero": "m"},
    "latina": {"region": LATINA}, "latino": {"region": LATINA, "genero": "m"},
    "mexicana": {"region": LATINA, "acento": "mexicano"},
    "mexicano": {"region": LATINA, "genero": "m", "acento": "mexicano"},
    "chilena": {"region": LATINA, "acento": "chileno"},
    "chileno": {"region": LATINA, "genero": "m", "acento": "chileno"},
    "colombiana": {"region": LATINA, "acento": "colombiano"},
    "colombiano": {"region": LATINA, "genero": "m", "acento": "colombiano"},
    "peruana": {"region": LATINA, "acento": "peruano"},
    "peruano": {"region": LATINA, "genero": "m", "acento": "peruano"},
    "argentina": {"region": LATINA, "acento": "rioplatense"},
    "argentino": {"region": LATINA, "genero": "m", "acento": "rioplatense"},
    "uruguaya": {"region": LATINA, "acento": "rioplatense"},
    "uruguayo": {"region": LATINA, "genero": "m", "acento": "rioplatense"},
    "rioplatense": {"region": LATINA, "acento": "rioplatense"},
    "espanola": {"region": ESPANA}, "espana": {"region": ESPANA},
    "castellana": {"region": ESPANA}, "castellano": {"region": ESPANA},
    "madrilena": {"region": ESPANA}, "madrileno": {"region": ESPANA, "genero": "m"},
    "mujer": {"genero": "f"}, "femenina": {"genero": "f"}, "femenino": {"genero": "f"},
    "chica": {"genero": "f"}, "senora": {"genero": "f"}, "nina": {"genero": "f"},
    "abuela": {"genero": "f"},
    "hombre": {"genero": "m"}, "masculina": {"genero": "m"}, "masculino": {"genero": "m"},
    "chico": {"genero": "m"}, "senor": {"genero": "m"}, "nino": {"genero": "m"},
    "abuelo": {"genero": "m"},
}

PISTA_REGION = {LATINA: "Latin American Spanish accent", ESPANA: "Castilian Spanish accent from Spain"}
PISTA_ACENTO = {"mexicano": "Mexican", "chileno": "Chilean", "colombiano": "Colombian",
                "peruano": "Peruvian", "rioplatense": "Rioplatense (Argentina, Uruguay)"}
PISTA_GENERO = {"m": "male voice", "f": "female voice"}


def rasgos(descripcion):
    """Región, género y acento que dice la descripción; la región es
    latinoamericana si no dice otra. Las frases de dos palabras mandan
    sobre sus palabras sueltas."""
    palabras = plegar(descripcion)
    vistos = {}
    i = 0
    while i < len(palabras):
        par = " ".join(palabras[i:i + 2])
        if i + 1 < len(palabras) and par in RASGOS:
            vistos.update(RASGOS[par])
            i += 2
            continue
        vistos.update(RASGOS.get(palabras[i], {}))
        i += 1
    vistos.setdefault("region", LATINA)
    return vistos


def instruccion(descripcion):
    """La descripción del usuario, tal cual, más lo que la tabla entendió,
    dicho en inglés: el modelo de diseño sigue mejor esas indicaciones."""
    r = rasgos(descripcion)
    pistas = [PISTA_REGION[r["region"]]]
    if "acento" in r:
        pistas.append(PISTA_ACENTO[r["acento"]] + " accent")
    if "genero" in r:
        pistas.append(PISTA_GENERO[r["genero"]])
    return descripcion.strip() + " (" + ", ".join(pistas) + ".)"


def firma_referencia(conf):
    """Identifica el archivo de referencia actual: al reponer la voz por
    defecto la aplicación lo copia de nuevo y la firma cambia."""
    try:
        st = os.stat(conf.referencia)
        return [st.st_ino, st.st_mtime_ns, st.st_size]
    except OSError:
        return None


def diseno_vigente(conf):
    """El texto de la voz diseñada, si sigue valiendo sobre la referencia."""
    try:
        with open(conf.diseno, encoding="utf-8") as f:
            guardado = json.load(f)
        if guardado.get("referencia") == firma_referencia(conf) and os.path.isfile(conf.diseno_wav):
            return guardado["texto"]
    except (OSError, ValueError, KeyError, TypeError, AttributeError):
        pass
    return None


def memoria_modelo(carpeta, dtype):
    """Lo que ocupa un modelo cargado: sus pesos (en bfloat16 en disco), el
    doble en float32."""
    pesos = 0
    for base, _, archivos in os.walk(carpeta):
        pesos += sum(os.path.getsize(os.path.join(base, a)) for a in archivos if a.endswith(".safetensors"))
    return pesos * (2 if str(dtype).endswith("float32") else 1)


def gb_para(necesita, libre):
    """Los dos en GB con un decimal, sin que lo necesario llegue a verse
    igual a lo libre."""
    a, b = math.ceil(necesita / 1e8) / 10, math.floor(libre / 1e8) / 10
    return ("%.1f" % a).replace(".", ","), ("%.1f" % b).replace(".", ",")


def comprobar_memoria(carpeta, dtype, libre=None, donde="libres"):
    pesos = memoria_modelo(carpeta, dtype)
    necesita = pesos + max(MARGEN_MEMORIA, pesos // 5)
    libre = memoria_libre() if libre is None else libre
    if libre is not None and libre < necesita:
        raise ErrorPeticion(507, "No hay memoria suficiente para diseñar la voz: necesita unos %s GB %s y hay "
                                 "%s GB. Cierra otros programas e inténtalo de nuevo." % (gb_para(necesita, libre)[0],
                                                                                          donde,
                                                                                          gb_para(necesita, libre)[1]))


def disenar_original(conf, neural):
    """La voz por defecto de la voz natural: diseñada una vez con la
    descripción inicial y puesta como referencia."""
    if os.path.isfile(conf.original) and os.path.isfile(conf.original_txt):
        return
    print("Diseñando la voz original…", flush=True)
    wav, tasa = neural.voz_disenada(DESCRIPCION_ORIGINAL)
    escribir_wav(conf.original + ".nuevo", wav, tasa)
    with open(conf.original_txt, "w", encoding="utf-8") as f:
        f.write(FRASE_DISENO + "\n")
    os.replace(conf.original + ".nuevo", conf.original)
    for origen, destino in ((conf.original, conf.referencia), (conf.original_txt, conf.referencia_txt)):
        shutil.copyfile(origen, destino + ".nuevo")
        os.replace(destino + ".nuevo", destino)

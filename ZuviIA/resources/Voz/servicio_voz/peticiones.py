"""HTTP en 127.0.0.1: /hablar (audio en trozos), /disenar y las huellas,
con el token de la aplicación."""

import hmac
import json
import select
import socket
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from .comun import ErrorPeticion, FaltaModelo, motivo
from .diseno import rasgos
from .habla import hablar_basica
from .huellas import identificar, registrar


class Manejador(BaseHTTPRequestHandler):
    # HTTP/1.1 con /hablar en trozos: si el servicio muere a mitad de la
    # frase falta el último trozo y el cliente lo ve como un fallo, no como
    # el final del audio. Una conexión por petición: una respuesta de error
    # puede dejar el cuerpo sin leer.
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    enviado = False

    def responder(self, estado, objeto):
        datos = json.dumps(objeto, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
        self.send_response(estado)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(datos)))
        self.send_header("Connection", "close")
        self.close_connection = True
        self.end_headers()
        self.wfile.write(datos)

    def cuerpo(self):
        try:
            largo = int(self.headers.get("Content-Length", "0"))
            objeto = json.loads(self.rfile.read(largo).decode("utf-8")) if largo > 0 else None
        except (ValueError, UnicodeDecodeError):
            raise ErrorPeticion(400, "El cuerpo no es JSON válido.")
        if not isinstance(objeto, dict):
            raise ErrorPeticion(400, "El cuerpo debe ser un objeto JSON.")
        return objeto

    def token_valido(self):
        # Constant time: the comparison says nothing of how much matched.
        dado = self.headers.get("X-ZuviIA-Token") or ""
        token = self.server.conf.token
        return bool(token) and hmac.compare_digest(dado.encode("utf-8"), token.encode("utf-8"))

    def do_GET(self):
        self.responder(405 if self.token_valido() else 403, {"error": "Método no permitido."})

    def do_POST(self):
        if not self.token_valido():
            self.responder(403, {"error": "Token no válido."})
            return
        try:
            cuerpo = self.cuerpo()
            motores, conf = self.server.motores, self.server.conf
            if self.path == "/hablar":
                self.hablar(cuerpo)
            elif self.path == "/disenar":
                self.responder(200, disenar(motores, cuerpo))
            elif self.path == "/huella/registrar":
                motores.cargado.wait()
                self.responder(200, registrar(conf, cuerpo, motores.huellas))
            elif self.path == "/huella/identificar":
                motores.cargado.wait()
                self.responder(200, identificar(conf, cuerpo, motores.huellas))
            else:
                self.responder(404, {"error": "Ruta desconocida."})
        except ErrorPeticion as e:
            self.responder(e.estado, {"error": e.texto})
        except (BrokenPipeError, ConnectionResetError):
            pass
        except Exception:
            # Cabeceras ya enviadas (en /hablar): cerrar sin el último trozo
            # es lo que el cliente lee como un fallo.
            if not self.enviado:
                self.responder(500, {"error": "La voz natural falló. Inténtalo de nuevo."})

    def conectado(self):
        """El cliente sigue ahí: nada más llega tras el cuerpo, así que un
        socket legible que no trae datos es un cliente que se fue."""
        try:
            legibles, _, _ = select.select([self.connection], [], [], 0)
            return not legibles or self.connection.recv(1, socket.MSG_PEEK) != b""
        except OSError:
            return False

    def hablar(self, cuerpo):
        texto = cuerpo.get("texto")
        if not isinstance(texto, str) or not texto.strip():
            raise ErrorPeticion(400, "Falta el texto.")
        motores = self.server.motores
        motores.cargado.wait()
        self.enviado = True
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Transfer-Encoding", "chunked")
        self.send_header("Connection", "close")
        self.close_connection = True
        self.end_headers()
        self.wfile.flush()

        def escribir(datos):
            # Un trozo vacío cerraría el cuerpo antes de tiempo.
            if datos:
                self.wfile.write(b"%X\r\n" % len(datos) + datos + b"\r\n")
                self.wfile.flush()
        if motores.neural is not None:
            motores.neural.hablar(texto, escribir, self.conectado)
        else:
            hablar_basica(texto, escribir)
        # Solo una síntesis que terminó bien cierra el cuerpo.
        self.wfile.write(b"0\r\n\r\n")
        self.wfile.flush()


def disenar(motores, cuerpo):
    descripcion = cuerpo.get("descripcion")
    if not isinstance(descripcion, str) or not descripcion.strip():
        raise ErrorPeticion(400, "Falta la descripción de la voz.")
    motores.cargado.wait()
    if motores.neural is None:
        raise ErrorPeticion(422, "Diseñar voz necesita la voz natural instalada.")
    try:
        motores.neural.disenar(descripcion)
    except ErrorPeticion:
        raise
    except FaltaModelo:
        # The install leaves it out where it does not fit in memory.
        raise ErrorPeticion(422, "Este computador no tiene el modelo para diseñar voces: no se instaló porque no "
                                 "cabe en su memoria.")
    # The design model's own errors, whatever they are, reach the settings
    # as a sentence instead of a dead request.
    except Exception as e:
        raise ErrorPeticion(500, "No se pudo diseñar la voz: %s. Reinstala la voz natural." % motivo(e))
    return {"ok": True, "rasgos": rasgos(descripcion)}


class Servidor(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = False

    def __init__(self, direccion, conf, motores):
        super().__init__(direccion, Manejador)
        self.conf = conf
        self.motores = motores

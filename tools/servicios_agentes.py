#!/usr/bin/env python3
"""Loopback stand-ins of the two agents' services, for tests with the real
`claude` and `codex` command-line tools.

Anthropic's Messages API (POST /v1/messages, server-sent events) and
OpenAI's Responses API (its WebSocket at GET /v1/responses, which Codex
tries first, and POST /v1/responses with server-sent events) on one port of
127.0.0.1. Both refuse a missing or wrong key with 401 and the error body
the real services send; the WebSocket refuses it at its handshake. The
tools of a request are read where Codex puts them: in "tools", or, for the
built-in provider's default model, in namespaces of an "additional_tools"
input item, called through its JavaScript "exec" tool.

    servicios_agentes.py --clave CLAVE --escenario ESCENARIO.json --registro REGISTRO.jsonl

Prints the port on its first line of standard output, then serves until
killed. The scenario file is read again on every request, so a test changes
it between turns:

    {"respuesta": "texto",            # what the model says
     "comando": "touch hecho.txt",    # first answer a tool call running it
     "limite": 600000,                # Claude's Bash call asks for this timeout (ms)
     "fondo": "sleep 302",            # Claude first leaves this running in the
                                      # background (run_in_background)
     "pensar": 200,                   # the model thinks this long first (s), the
                                      # service streaming its pings or its
                                      # reasoning meanwhile
     "callado": true,                 # ... and nothing at all while it thinks
     "estado": 429,                   # answer every request with this error
     "reintentarTras": 30,            # the retry-after of a 429 (s)
     "cortes": 1,                     # cut the first N streams mid-answer
     "clave": "otra"}                 # the only key accepted from now on

Every request is appended to the record as one JSON line: method, path,
key, and for a model request whether it carried a tool's result and its
text, the tools it offered and its transport ("websocket" or "https").
"""

import argparse
import base64
import hashlib
import http.server
import json
import os
import struct
import sys
import threading
import time

GUID_WEBSOCKET = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"

# Bodies of the real services' refusals, as their clients parse them.
ERRORES_ANTHROPIC = {
    400: ("invalid_request_error", "Your credit balance is too low to access the Anthropic API. "
          "Please go to Plans & Billing to upgrade or purchase credits."),
    401: ("authentication_error", "invalid x-api-key"),
    403: ("permission_error", "Your API key does not have permission to use the specified resource."),
    429: ("rate_limit_error", "Number of requests has exceeded your rate limit. Please try again later "
          "or contact sales at https://www.anthropic.com/contact-sales to discuss your options for a rate limit increase."),
    500: ("api_error", "Internal server error"),
    503: ("api_error", "Service Unavailable"),
    529: ("overloaded_error", "Overloaded"),
}

ERRORES_OPENAI = {
    401: ("invalid_request_error", "invalid_api_key",
          "Incorrect API key provided: {clave}. You can find your API key at https://platform.openai.com/account/api-keys."),
    403: ("invalid_request_error", "unsupported_country_region_territory",
          "Country, region, or territory not supported"),
    # 429 with code insufficient_quota is the quota; the plain one the rate.
    429: ("requests", "rate_limit_exceeded",
          "Rate limit reached for requests. Please try again in 1s."),
    430: ("insufficient_quota", "insufficient_quota",
          "You exceeded your current quota, please check your plan and billing details."),
    500: ("server_error", None,
          "The server had an error while processing your request. Sorry about that!"),
    503: ("server_error", None, "The engine is currently overloaded, please try again later."),
}


class Servicio(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, clave, escenario, registro):
        super().__init__(("127.0.0.1", 0), Atencion)
        self.clave = clave
        self.escenario_ruta = escenario
        self.registro_ruta = registro
        self.cerrojo = threading.Lock()
        self.cortados = {}

    def escenario(self):
        try:
            with open(self.escenario_ruta, encoding="utf-8") as f:
                escenario = json.load(f)
            # Each writing of the file is a scenario of its own, cuts included.
            escenario["_escrito"] = os.stat(self.escenario_ruta).st_mtime_ns
            return escenario
        except (OSError, ValueError):
            return {}

    def anotar(self, datos):
        with self.cerrojo, open(self.registro_ruta, "a", encoding="utf-8") as f:
            f.write(json.dumps(datos, ensure_ascii=False) + "\n")

    # True for the first `cortes` model requests of a scenario.
    def cortar(self, escenario):
        n = int(escenario.get("cortes", 0))
        if n <= 0:
            return False
        marca = json.dumps(escenario, sort_keys=True)
        with self.cerrojo:
            hechos = self.cortados.get(marca, 0)
            if hechos >= n:
                return False
            self.cortados[marca] = hechos + 1
            return True


def resultados_anthropic(cuerpo):
    """How many tool results the conversation holds."""
    return sum(1 for m in cuerpo.get("messages") or [] if isinstance(m.get("content"), list)
               for b in m["content"] if isinstance(b, dict) and b.get("type") == "tool_result")


def resultado_herramienta_anthropic(cuerpo):
    mensajes = cuerpo.get("messages") or []
    if not mensajes or mensajes[-1].get("role") != "user":
        return None
    contenido = mensajes[-1].get("content")
    if not isinstance(contenido, list):
        return None
    for bloque in contenido:
        if isinstance(bloque, dict) and bloque.get("type") == "tool_result":
            texto = bloque.get("content")
            if isinstance(texto, list):
                texto = "".join(b.get("text", "") for b in texto if isinstance(b, dict))
            return texto or ""
    return None


def resultado_herramienta_openai(cuerpo):
    entrada = cuerpo.get("input") or []
    for item in reversed(entrada if isinstance(entrada, list) else []):
        if not isinstance(item, dict):
            continue
        if item.get("type") in ("function_call_output", "custom_tool_call_output"):
            salida = item.get("output")
            if isinstance(salida, (dict, list)):
                salida = json.dumps(salida, ensure_ascii=False)
            return salida or ""
        if item.get("type") == "message" and item.get("role") == "user":
            return None
    return None


def herramientas_openai(cuerpo):
    """The names of the tools a request offers: those of "tools", and those
    an "additional_tools" item of the input brings, a namespace's as
    "namespace.name"."""
    nombres = []

    def agregar(lista, prefijo=""):
        for h in lista if isinstance(lista, list) else []:
            if not isinstance(h, dict):
                continue
            nombre = h.get("name") or h.get("type")
            if h.get("type") == "namespace":
                agregar(h.get("tools"), nombre + ".")
            elif nombre:
                nombres.append(prefijo + nombre)

    agregar(cuerpo.get("tools"))
    for item in cuerpo.get("input") or []:
        if isinstance(item, dict) and item.get("type") == "additional_tools":
            agregar(item.get("tools"))
    return nombres


class Atencion(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, formato, *args):
        pass

    def leer(self):
        largo = int(self.headers.get("Content-Length") or 0)
        datos = self.rfile.read(largo) if largo else b""
        try:
            return json.loads(datos) if datos else {}
        except ValueError:
            return {}

    def json(self, estado, cuerpo, cabeceras=()):
        datos = json.dumps(cuerpo).encode()
        self.send_response(estado)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(datos)))
        for nombre, valor in cabeceras:
            self.send_header(nombre, valor)
        self.end_headers()
        self.wfile.write(datos)

    ws = False  # this connection speaks WebSocket (Codex's transport)

    def abrir_eventos(self):
        if self.ws:
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True

    def evento(self, tipo, datos):
        if self.ws:
            return self.marco(1, json.dumps(datos, ensure_ascii=False).encode())
        self.wfile.write(("event: %s\ndata: %s\n\n" % (tipo, json.dumps(datos, ensure_ascii=False))).encode())
        self.wfile.flush()

    # Codex's WebSocket: the upgrade carries the key, refused with the
    # status and body an HTTP request gets (Codex then tries five times and
    # falls back to HTTPS); accepted, each message is a "response.create"
    # holding a request's body, answered with its events, one per message.
    def websocket(self):
        escenario = self.server.escenario()
        autorizacion = self.headers.get("Authorization") or ""
        clave = autorizacion[len("Bearer "):] if autorizacion.startswith("Bearer ") else None
        if clave != escenario.get("clave", self.server.clave):
            return self.error_openai(401, clave)
        if "estado" in escenario:
            return self.error_openai(int(escenario["estado"]), clave)
        llave = self.headers.get("Sec-WebSocket-Key")
        if (self.headers.get("Upgrade") or "").lower() != "websocket" or not llave:
            return self.json(400, {"error": {"message": "Expected a WebSocket upgrade", "type": "invalid_request_error"}})
        aceptar = base64.b64encode(hashlib.sha1((llave + GUID_WEBSOCKET).encode()).digest()).decode()
        self.send_response(101)
        self.send_header("Upgrade", "websocket")
        self.send_header("Connection", "Upgrade")
        self.send_header("Sec-WebSocket-Accept", aceptar)
        self.end_headers()
        self.wfile.flush()
        self.ws = True
        self.close_connection = True
        while True:
            mensaje = self.leer_mensaje()
            if mensaje is None:
                return
            try:
                cuerpo = json.loads(mensaje)
            except ValueError:
                continue
            if cuerpo.get("type") != "response.create":
                continue
            if cuerpo.get("generate") is False:
                # Codex warms the connection up first: an empty response.
                self.evento("response.created", {"type": "response.created", "response": {"id": "resp_previo"}})
                self.evento("response.completed", {"type": "response.completed", "response": {
                    "id": "resp_previo", "usage": None}})
                continue
            if not self.openai(cuerpo, self.server.escenario(), clave):
                return

    def leer_mensaje(self):
        """One text message from the client (masked frames); None at close."""
        partes = b""
        while True:
            cabeza = self.rfile.read(2)
            if len(cabeza) < 2:
                return None
            fin, codigo = cabeza[0] & 0x80, cabeza[0] & 0x0F
            largo = cabeza[1] & 0x7F
            if largo == 126:
                largo = struct.unpack(">H", self.rfile.read(2))[0]
            elif largo == 127:
                largo = struct.unpack(">Q", self.rfile.read(8))[0]
            mascara = self.rfile.read(4) if cabeza[1] & 0x80 else b"\0\0\0\0"
            datos = bytearray(self.rfile.read(largo))
            for i in range(len(datos)):
                datos[i] ^= mascara[i % 4]
            if codigo == 8:
                self.marco(8, bytes(datos[:2]))
                return None
            if codigo == 9:
                self.marco(10, bytes(datos))
                continue
            if codigo in (0, 1, 2):
                partes += bytes(datos)
                if fin:
                    return partes.decode("utf-8", "replace")

    def marco(self, codigo, datos):
        cabeza = bytes([0x80 | codigo])
        if len(datos) < 126:
            cabeza += bytes([len(datos)])
        elif len(datos) < 65536:
            cabeza += bytes([126]) + struct.pack(">H", len(datos))
        else:
            cabeza += bytes([127]) + struct.pack(">Q", len(datos))
        self.wfile.write(cabeza + datos)
        self.wfile.flush()

    def do_HEAD(self):
        # Claude Code's reachability check.
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        self.server.anotar({"metodo": "GET", "ruta": self.path})
        if self.path.split("?")[0] == "/v1/responses":
            self.websocket()
        elif self.path.startswith("/v1/models"):
            self.json(200, {"object": "list", "data": [], "models": []})
        else:
            self.json(404, {"error": {"message": "Not found", "type": "invalid_request_error"}})

    def do_POST(self):
        cuerpo = self.leer()
        ruta = self.path.split("?")[0]
        escenario = self.server.escenario()
        if ruta == "/v1/messages":
            self.anthropic(cuerpo, escenario)
        elif ruta == "/v1/responses":
            self.openai(cuerpo, escenario)
        else:
            self.server.anotar({"metodo": "POST", "ruta": self.path})
            self.json(404, {"error": {"message": "Not found", "type": "invalid_request_error"}})

    # Anthropic Messages API.
    def anthropic(self, cuerpo, escenario):
        clave = self.headers.get("x-api-key")
        resultado = resultado_herramienta_anthropic(cuerpo)
        self.server.anotar({"metodo": "POST", "ruta": "/v1/messages", "clave": clave,
                            "resultado": resultado, "modelo": cuerpo.get("model"),
                            "flujo": bool(cuerpo.get("stream"))})
        if clave != escenario.get("clave", self.server.clave):
            return self.error_anthropic(401)
        # What the real service refuses before any model runs.
        falta = faltas_anthropic(self.headers, cuerpo)
        if falta:
            return self.json(400, {"type": "error", "error": {"type": "invalid_request_error", "message": falta},
                                   "request_id": "req_prueba"})
        if "estado" in escenario:
            return self.error_anthropic(int(escenario["estado"]), escenario)
        modelo = cuerpo["model"]
        if not cuerpo.get("stream"):
            # Claude Code asks again without streaming when a stream fails.
            return self.json(200, {
                "id": "msg_prueba", "type": "message", "role": "assistant", "model": modelo,
                "content": [{"type": "text", "text": escenario.get("respuesta", "Listo.")}],
                "stop_reason": "end_turn", "stop_sequence": None,
                "usage": {"input_tokens": 10, "output_tokens": 5}})
        self.abrir_eventos()
        self.evento("message_start", {"type": "message_start", "message": {
            "id": "msg_prueba", "type": "message", "role": "assistant", "model": modelo, "content": [],
            "stop_reason": None, "stop_sequence": None,
            "usage": {"input_tokens": 10, "output_tokens": 1}}})
        if self.server.cortar(escenario):
            return self.cortar()
        if resultado is None:
            self.pensar_anthropic(escenario)
        # The Bash calls of the turn, one per answer: the one to leave in
        # the background first, when asked for, then the command.
        ordenes = []
        if escenario.get("fondo"):
            ordenes.append({"command": escenario["fondo"], "description": "Deja corriendo",
                            "run_in_background": True})
        if escenario.get("comando"):
            orden = {"command": escenario["comando"], "description": "Ejecuta el pedido"}
            if "limite" in escenario:
                orden["timeout"] = int(escenario["limite"])
            ordenes.append(orden)
        hechas = resultados_anthropic(cuerpo)
        if hechas < len(ordenes) and (resultado is not None or hechas == 0):
            entrada = json.dumps(ordenes[hechas])
            self.evento("content_block_start", {"type": "content_block_start", "index": 0, "content_block": {
                "type": "tool_use", "id": "toolu_prueba%d" % int(time.time() * 1000), "name": "Bash", "input": {}}})
            self.evento("content_block_delta", {"type": "content_block_delta", "index": 0,
                                                "delta": {"type": "input_json_delta", "partial_json": entrada}})
            self.evento("content_block_stop", {"type": "content_block_stop", "index": 0})
            fin = "tool_use"
        else:
            self.evento("content_block_start", {"type": "content_block_start", "index": 0,
                                                 "content_block": {"type": "text", "text": ""}})
            for trozo in partes(escenario.get("respuesta", "Listo.")):
                self.evento("content_block_delta", {"type": "content_block_delta", "index": 0,
                                                    "delta": {"type": "text_delta", "text": trozo}})
            self.evento("content_block_stop", {"type": "content_block_stop", "index": 0})
            fin = "end_turn"
        self.evento("message_delta", {"type": "message_delta", "delta": {"stop_reason": fin, "stop_sequence": None},
                                      "usage": {"output_tokens": 5}})
        self.evento("message_stop", {"type": "message_stop"})

    # A model that thinks for "pensar" seconds: the service sends its
    # pings meanwhile, unless "callado".
    def pensar_anthropic(self, escenario):
        fin = time.monotonic() + float(escenario.get("pensar", 0))
        while time.monotonic() < fin:
            time.sleep(min(5.0, max(0.0, fin - time.monotonic())))
            if not escenario.get("callado"):
                self.evento("ping", {"type": "ping"})

    def error_anthropic(self, estado, escenario=None):
        tipo, mensaje = ERRORES_ANTHROPIC.get(estado, ("api_error", "Internal server error"))
        cabeceras = [("request-id", "req_prueba")]
        if estado == 429:
            # When the spent limit comes back, as the real service says it:
            # whole seconds, half a minute and more.
            cabeceras.append(("retry-after", str(int((escenario or {}).get("reintentarTras", 30)))))
        self.json(estado, {"type": "error", "error": {"type": tipo, "message": mensaje},
                           "request_id": "req_prueba"}, cabeceras)

    # OpenAI Responses API.
    def openai(self, cuerpo, escenario, clave_ws=None):
        if self.ws:
            clave = clave_ws
        else:
            autorizacion = self.headers.get("Authorization") or ""
            clave = autorizacion[len("Bearer "):] if autorizacion.startswith("Bearer ") else None
        resultado = resultado_herramienta_openai(cuerpo)
        herramientas = herramientas_openai(cuerpo)
        self.server.anotar({"metodo": "POST", "ruta": "/v1/responses", "clave": clave,
                            "resultado": resultado, "modelo": cuerpo.get("model"), "herramientas": herramientas,
                            "transporte": "websocket" if self.ws else "https"})
        if clave != escenario.get("clave", self.server.clave):
            return self.error_openai(401, clave)
        if not cuerpo.get("model"):
            return self.json(400, {"error": {"message": "Missing required parameter: 'model'.",
                                             "type": "invalid_request_error", "param": "model",
                                             "code": "missing_required_parameter"}})
        if "estado" in escenario:
            return self.error_openai(int(escenario["estado"]), clave)
        self.abrir_eventos()
        self.evento("response.created", {"type": "response.created", "response": {"id": "resp_prueba"}})
        if self.server.cortar(escenario):
            return self.cortar()
        if resultado is None:
            self.pensar_openai(escenario)
        if escenario.get("comando") and resultado is None:
            item = self.llamada_openai(escenario["comando"], herramientas)
            if item is None:
                return self.error_openai(400, clave, "The model asked for a tool this request does not offer.")
            self.evento("response.output_item.added", {"type": "response.output_item.added", "item": item})
            self.evento("response.output_item.done", {"type": "response.output_item.done", "item": item})
        else:
            texto = escenario.get("respuesta", "Listo.")
            item = {"type": "message", "role": "assistant", "id": "msg_prueba",
                    "content": [{"type": "output_text", "text": "", "annotations": []}]}
            self.evento("response.output_item.added", {"type": "response.output_item.added", "item": item})
            for trozo in partes(texto):
                self.evento("response.output_text.delta", {"type": "response.output_text.delta", "delta": trozo,
                                                           "item_id": "msg_prueba", "content_index": 0})
            item["content"][0]["text"] = texto
            self.evento("response.output_item.done", {"type": "response.output_item.done", "item": item})
        self.evento("response.completed", {"type": "response.completed", "response": {
            "id": "resp_prueba", "usage": {"input_tokens": 10, "input_tokens_details": None, "output_tokens": 5,
                                           "output_tokens_details": None, "total_tokens": 15}}})
        return True

    # A model that thinks for "pensar" seconds: the service streams its
    # reasoning summary meanwhile, unless "callado" (then nothing comes).
    def pensar_openai(self, escenario):
        fin = time.monotonic() + float(escenario.get("pensar", 0))
        item = {"type": "reasoning", "id": "rs_prueba", "summary": []}
        if not escenario.get("callado") and fin > time.monotonic():
            self.evento("response.output_item.added", {"type": "response.output_item.added", "item": item})
        while time.monotonic() < fin:
            time.sleep(min(5.0, max(0.0, fin - time.monotonic())))
            if not escenario.get("callado"):
                self.evento("response.reasoning_summary_text.delta", {
                    "type": "response.reasoning_summary_text.delta", "item_id": "rs_prueba",
                    "summary_index": 0, "delta": "."})

    @staticmethod
    def llamada_openai(comando, herramientas):
        """The call of the tool the request offers, as the model makes it;
        None when it offers no tool that runs a command."""
        llamada = "call_prueba%d" % int(time.time() * 1000)
        if "exec_command" in herramientas:
            return {"type": "function_call", "name": "exec_command", "call_id": llamada,
                    "arguments": json.dumps({"cmd": comando})}
        if "functions.exec" in herramientas:
            # The tools in a namespace run from JavaScript (Codex's code
            # mode), as the default model of the built-in provider uses them.
            return {"type": "custom_tool_call", "name": "exec", "namespace": "functions", "call_id": llamada,
                    "input": "const r = await tools.exec_command({cmd: %s});\ntext(JSON.stringify(r));"
                             % json.dumps(comando)}
        if "shell" in herramientas:
            return {"type": "function_call", "name": "shell", "call_id": llamada,
                    "arguments": json.dumps({"command": ["bash", "-lc", comando]})}
        return None

    def error_openai(self, estado, clave, mensaje=None):
        tipo, codigo, texto = ERRORES_OPENAI.get(estado, ERRORES_OPENAI[500])
        oculta = (clave or "")[:6] + "*" * 4 + (clave or "")[-4:] if clave else ""
        error = {"message": mensaje or texto.format(clave=oculta), "type": tipo, "param": None, "code": codigo}
        if self.ws:
            # Once upgraded, a failed request is an error event.
            self.evento("error", {"type": "error", "status": 429 if estado == 430 else estado, "error": error})
            return False
        self.json(429 if estado == 430 else estado, {"error": error})
        return False

    # The connection drops in the middle of the answer.
    def cortar(self):
        self.wfile.flush()
        self.close_connection = True
        self.connection.shutdown(2)
        return False


def faltas_anthropic(cabeceras, cuerpo):
    if not cabeceras.get("anthropic-version"):
        return "anthropic-version: header is required"
    for campo in ("model", "max_tokens", "messages"):
        if campo not in cuerpo:
            return campo + ": Field required"
    return None


def partes(texto):
    palabras = texto.split(" ")
    return [p + (" " if i < len(palabras) - 1 else "") for i, p in enumerate(palabras)]


def main():
    argumentos = argparse.ArgumentParser()
    argumentos.add_argument("--clave", required=True)
    argumentos.add_argument("--escenario", required=True)
    argumentos.add_argument("--registro", required=True)
    a = argumentos.parse_args()
    servicio = Servicio(a.clave, a.escenario, a.registro)
    print(servicio.server_address[1], flush=True)
    servicio.serve_forever()


if __name__ == "__main__":
    sys.exit(main())

// zuvi-supervisor PROGRAMA [ARGUMENTOS...]
//
// Runs an agent for Zuvi IA and outlives none of it: the application starts
// it with a parent-death signal (SIGHUP) of its own. It runs the agent as
// its child and adopts, as a child subreaper, every process the agent
// leaves orphaned, those in a session or process group of their own too.
// When the application dies it kills every process below it, until none is
// left. When the agent ends it exits with the agent's status (a signal
// raised again), leaving alone what the agent started to go on by itself.
//
// Linux only; no Qt: it starts fast and holds nothing the agent needs.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

struct Proceso {
    pid_t pid;
    pid_t padre;
};

// Every live process, with its parent, from /proc.
std::vector<Proceso> procesos()
{
    std::vector<Proceso> lista;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return lista;
    while (const dirent* e = ::readdir(proc)) {
        char* fin = nullptr;
        const long pid = std::strtol(e->d_name, &fin, 10);
        if (pid <= 0 || *fin != '\0')
            continue;
        char ruta[64];
        std::snprintf(ruta, sizeof ruta, "/proc/%ld/stat", pid);
        const int fd = ::open(ruta, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char datos[1024];
        const ssize_t n = ::read(fd, datos, sizeof datos - 1);
        ::close(fd);
        if (n <= 0)
            continue;
        datos[n] = '\0';
        // After the command's closing parenthesis: state, then parent.
        const char* cierre = std::strrchr(datos, ')');
        char estado = 0;
        long padre = 0;
        if (!cierre || std::sscanf(cierre + 1, " %c %ld", &estado, &padre) != 2 || estado == 'Z' || estado == 'X')
            continue;
        lista.push_back({pid_t(pid), pid_t(padre)});
    }
    ::closedir(proc);
    return lista;
}

// The live processes below this one.
std::vector<pid_t> descendientes()
{
    const std::vector<Proceso> todos = procesos();
    std::vector<pid_t> abajo{::getpid()};
    for (size_t i = 0; i < abajo.size(); ++i)
        for (const Proceso& p : todos)
            if (p.padre == abajo[i] && std::find(abajo.begin(), abajo.end(), p.pid) == abajo.end())
                abajo.push_back(p.pid);
    abajo.erase(abajo.begin());
    return abajo;
}

void recoger()
{
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// Kills everything below until nothing is left: a process that forks
// meanwhile leaves its child to us, and the next round takes it.
void acabarTodo()
{
    for (int vuelta = 0; vuelta < 400; ++vuelta) {
        recoger();
        const std::vector<pid_t> lista = descendientes();
        if (lista.empty())
            return;
        for (pid_t pid : lista)
            ::kill(pid, SIGKILL);
        ::usleep(5000);
    }
}

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("uso: zuvi-supervisor PROGRAMA [ARGUMENTOS...]\n", stderr);
        return 127;
    }
    sigset_t esperadas;
    sigset_t previas;
    ::sigemptyset(&esperadas);
    for (int s : {SIGCHLD, SIGHUP, SIGTERM, SIGINT, SIGQUIT})
        ::sigaddset(&esperadas, s);
    ::sigprocmask(SIG_BLOCK, &esperadas, &previas);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);

    const pid_t yo = ::getpid();
    const pid_t hijo = ::fork();
    if (hijo < 0) {
        std::perror("zuvi-supervisor: fork");
        return 126;
    }
    if (hijo == 0) {
        ::sigprocmask(SIG_SETMASK, &previas, nullptr);
        // The agent itself dies with us, whatever kills us.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != yo)
            ::_exit(127);
        ::execvp(argv[1], argv + 1);
        std::fprintf(stderr, "zuvi-supervisor: %s: %s\n", argv[1], std::strerror(errno));
        ::_exit(127);
    }
    // The agent's pipes are its own: a copy here would keep them open
    // after it ends.
    const int nulo = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nulo >= 0)
        for (int fd : {0, 1, 2})
            ::dup2(nulo, fd);

    int estado = 0;
    for (;;) {
        siginfo_t info;
        const int senal = ::sigwaitinfo(&esperadas, &info);
        if (senal == SIGHUP) {
            // The application is gone (or hung up on us): nothing of the
            // agent may go on working.
            acabarTodo();
            return 128 + SIGHUP;
        }
        if (senal != SIGCHLD)
            continue; // A stop for the group: the agent heard it too.
        bool termino = false;
        pid_t pid = 0;
        int s = 0;
        while ((pid = ::waitpid(-1, &s, WNOHANG)) > 0)
            if (pid == hijo) {
                estado = s;
                termino = true;
            }
        if (termino)
            break;
    }
    if (WIFSIGNALED(estado)) {
        const int senal = WTERMSIG(estado);
        ::signal(senal, SIG_DFL);
        sigset_t sola;
        ::sigemptyset(&sola);
        ::sigaddset(&sola, senal);
        ::sigprocmask(SIG_UNBLOCK, &sola, nullptr);
        ::raise(senal);
        return 128 + senal;
    }
    return WEXITSTATUS(estado);
}

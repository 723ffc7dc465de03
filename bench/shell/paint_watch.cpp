// Times a program's start from outside: runs it, watches the X server for its first top-level window to
// map, then samples the window's pixels until they settle. Prints one JSON line:
//   {"mapped_ms": exec -> window mapped, "painted_ms": exec -> the window first shows its settled image,
//    "exec_ms": the exec on the monotonic clock, to place the program's own trace (start_trace.cpp) on}
// "Settled" is the image seen when sampling ends (SETTLE_MS after the map), so neither the X server's
// bare window, nor the window's own background, nor a half-built page counts as painted.
// Usage: paint-watch SETTLE_MS PROGRAM [ARGS...]   (DISPLAY names the X server)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start, Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t - start).count();
}

long pid_of(Display* d, Window w) {
  static const Atom wm_pid = XInternAtom(d, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(d, w, wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (count == 1 && format == 32) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

// Every 8th pixel of every 8th row.
std::vector<std::uint32_t> sample(XImage* image) {
  std::vector<std::uint32_t> out;
  out.reserve(static_cast<std::size_t>(image->width / 8 + 1) * (image->height / 8 + 1));
  for (int y = 0; y < image->height; y += 8) {
    for (int x = 0; x < image->width; x += 8) out.push_back(XGetPixel(image, x, y) & 0xffffff);
  }
  return out;
}

// A shared image as large as the screen, made before the program starts so that sampling can begin at once
// on the map.
bool attach_shared_image(Display* d, XShmSegmentInfo& shm) {
  const int screen = DefaultScreen(d);
  shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(DisplayWidth(d, screen)) * DisplayHeight(d, screen) * 4,
                     IPC_CREAT | 0600);
  if (shm.shmid < 0) {
    std::perror("shmget");
    return false;
  }
  shm.shmaddr = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  if (reinterpret_cast<std::intptr_t>(shm.shmaddr) == -1) {  // shmat's failure
    std::perror("shmat");
    shmctl(shm.shmid, IPC_RMID, nullptr);
    return false;
  }
  shm.readOnly = False;
  XShmAttach(d, &shm);
  shmctl(shm.shmid, IPC_RMID, nullptr);
  XSync(d, False);
  return true;
}

struct Mapped {
  Window window = 0;
  Clock::time_point at;
};

// The program's first top-level window to map (GTK marks its windows with the owner's process id); a
// program that ends or never maps one within a minute ends the watch.
std::optional<Mapped> wait_for_window(Display* d, pid_t child, Clock::time_point start) {
  int status = 0;
  for (;;) {
    if (XPending(d) == 0) {
      if (waitpid(child, &status, WNOHANG) == child) {
        std::fprintf(stderr, "the program ended before it showed a window\n");
        return std::nullopt;
      }
      if (Clock::now() - start > std::chrono::minutes(1)) {
        std::fprintf(stderr, "the program showed no window within a minute\n");
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return std::nullopt;
      }
      usleep(200);
      continue;
    }
    XEvent event;
    XNextEvent(d, &event);
    if (event.type != MapNotify || event.xmap.override_redirect) continue;
    if (pid_of(d, event.xmap.window) == child) return Mapped{event.xmap.window, Clock::now()};
  }
}

using Frames = std::vector<std::pair<Clock::time_point, std::vector<std::uint32_t>>>;

// When, in ms after start, the first sample was taken from which on the image stays settled (99.5 % of the
// points as at the end).
double settled_at(const Frames& frames, Clock::time_point start) {
  const auto& last = frames.back().second;
  double painted = ms_since(start, frames.back().first);
  for (std::size_t i = frames.size(); i-- > 0;) {
    std::size_t same = 0;
    for (std::size_t p = 0; p < last.size(); ++p) same += frames[i].second[p] == last[p];
    if (same * 1000 < last.size() * 995) break;
    painted = ms_since(start, frames[i].first);
  }
  return painted;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SETTLE_MS PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const auto settle = std::chrono::milliseconds(std::strtol(argv[1], nullptr, 10));
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  XShmSegmentInfo shm{};
  if (!attach_shared_image(d, shm)) return 2;

  pid_t child = 0;
  const Clock::time_point start = Clock::now();
  if (posix_spawn(&child, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
    std::perror("posix_spawn");
    return 2;
  }
  const auto mapped = wait_for_window(d, child, start);
  if (!mapped) return 1;

  XWindowAttributes attributes;
  XGetWindowAttributes(d, mapped->window, &attributes);
  XImage* image = XShmCreateImage(d, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, nullptr, &shm,
                                  static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height));
  image->data = shm.shmaddr;

  Frames frames;
  while (Clock::now() - mapped->at < settle) {
    if (XShmGetImage(d, mapped->window, image, 0, 0, AllPlanes)) frames.emplace_back(Clock::now(), sample(image));
    usleep(1000);
  }
  int status = 0;
  kill(child, SIGTERM);
  waitpid(child, &status, 0);

  if (frames.empty()) {
    std::fprintf(stderr, "no image of the window could be read\n");
    return 1;
  }
  std::printf("{\"mapped_ms\": %.1f, \"painted_ms\": %.1f, \"exec_ms\": %.3f}\n", ms_since(start, mapped->at),
              settled_at(frames, start), std::chrono::duration<double, std::milli>(start.time_since_epoch()).count());
  XShmDetach(d, &shm);
  shmdt(shm.shmaddr);
  XCloseDisplay(d);
  return 0;
}

// The real varn binary started as a user starts it, on SDL's offscreen video
// and dummy audio drivers: the time from exec to the first frame presented
// once the music plays (the intro's first frame), and to the music's start.
// The program reports those moments on the descriptor that VARN_TRACE_FD
// names; one iteration is one start, ended by SIGTERM once the frame is seen.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Start {
  double play_s = -1, frame_s = -1;
};

// One start of the program; the figures are seconds from exec, or -1 when it
// did not get there within the time allowed.
Start StartOnce(std::string* error) {
  Start result;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = "pipe";
    return result;
  }
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    if (!std::strncmp(*e, "SDL_VIDEODRIVER=", 16) || !std::strncmp(*e, "SDL_AUDIODRIVER=", 16) ||
        !std::strncmp(*e, "VARN_TRACE_FD=", 14))
      continue;
    env_text.emplace_back(*e);
  }
  env_text.emplace_back("SDL_VIDEODRIVER=offscreen");
  env_text.emplace_back("SDL_AUDIODRIVER=dummy");
  env_text.emplace_back("VARN_TRACE_FD=3");
  std::vector<char*> envp;
  for (auto& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
  posix_spawn_file_actions_addchdir_np(&fa, VARN_DIR);
  char* argv[] = {const_cast<char*>(VARN_BINARY), nullptr};
  pid_t pid = 0;
  const int64_t t0 = steady_ns();
  const int rc = posix_spawn(&pid, VARN_BINARY, &fa, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    *error = "cannot start " VARN_BINARY;
    return result;
  }

  std::string buffer;
  const int64_t deadline = t0 + 30'000'000'000;
  int64_t play_ns = -1;
  while (result.frame_s < 0 && steady_ns() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n <= 0) break;
    buffer.append(chunk, size_t(n));
    for (size_t nl; (nl = buffer.find('\n')) != std::string::npos; buffer.erase(0, nl + 1)) {
      long long ns = 0;
      char event[32] = {};
      if (std::sscanf(buffer.c_str(), "%lld %31s", &ns, event) != 2) continue;
      if (!std::strcmp(event, "play") && play_ns < 0) {
        play_ns = ns;
        result.play_s = double(ns - t0) / 1e9;
      } else if (!std::strcmp(event, "present") && play_ns >= 0 && ns >= play_ns && result.frame_s < 0) {
        result.frame_s = double(ns - t0) / 1e9;
      }
    }
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(fds[0]);
  if (result.frame_s < 0) *error = "no intro frame within 30 s (a warning waiting for a key?)";
  return result;
}

void BM_ExecToFirstIntroFrame(benchmark::State& state) {
  double play = 0, frame = 0;
  int n = 0;
  for (auto _ : state) {
    std::string error;
    const Start s = StartOnce(&error);
    if (s.frame_s < 0) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(s.frame_s);
    play += s.play_s, frame += s.frame_s, ++n;
  }
  if (n) {
    state.counters["music_s"] = play / n;
    state.counters["first_frame_s"] = frame / n;
  }
}
BENCHMARK(BM_ExecToFirstIntroFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

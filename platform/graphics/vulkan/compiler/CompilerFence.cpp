#include "graphics/vulkan/compiler/CompilerFence.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "graphics/vulkan/compiler/CompilerLimits.h"
#include "graphics/vulkan/compiler/CompilerProtocol.h"
#include "host/vModuleFile.h"
#include "kernel/vImmortal.h"

extern char** environ;

namespace gfx {
namespace {

using Clock = std::chrono::steady_clock;
namespace limits = compiler_limits;

constexpr const char* kCompilerName = "vrender-compiler";
constexpr uint32_t kMostProcesses = 4;
constexpr uint32_t kSpirvMagic = 0x07230203;
/// What the request pipe may hold: the text of a large stage, and the most that Linux lets a process give a pipe
/// without privileges by default.
constexpr int kRequestPipeBytes = 1 << 20;

/// Where the engine's package puts the compiler, from the folder of the library; set by the build.
#ifndef VRENDER_COMPILER_FROM_LIBRARY
#define VRENDER_COMPILER_FROM_LIBRARY "../libexec/vrender"
#endif

CompilerFence::LimitWitness s_limitWitness = nullptr;
CompilerFence::Takeover s_takeover = nullptr;

FrontEndResult Unfinished(std::string why) {
  return {.outcome = FrontEndResult::Outcome::PassedLimit, .message = std::move(why)};
}

/// Next to the module, as in a build tree; where the package installs it; or, for the programs of a build tree that
/// lie one folder down, above it.
std::optional<std::filesystem::path> FindCompiler() {
  const std::filesystem::path folder = FindEngineModule().parent_path();
  if (folder.empty()) return std::nullopt;
  const std::filesystem::path candidates[] = {folder / kCompilerName,
                                              folder / VRENDER_COMPILER_FROM_LIBRARY / kCompilerName,
                                              folder.parent_path() / kCompilerName};
  for (const std::filesystem::path& candidate : candidates) {
    if (access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal();
  }
  return std::nullopt;
}

/// The host's environment with glibc's heap in huge pages, for a compiler process. Before it takes its first stage, a
/// process fills about 35 MB with glslang's tables of built-in names in small allocations; faulted in 4 KB at a time
/// those took a quarter of its start. A kernel that gives huge pages only on request gives them then, and one that
/// gives none ignores it. A choice of the host's own in `GLIBC_TUNABLES` stands.
class CompilerEnvironment {
 public:
  CompilerEnvironment() {
    constexpr std::string_view kTunables = "GLIBC_TUNABLES=";
    constexpr std::string_view kHugePages = "glibc.malloc.hugetlb=1";
    bool hasTunables = false;
    for (char** variable = environ; *variable; ++variable) {
      std::string_view text(*variable);
      if (!text.starts_with(kTunables)) {
        m_pointers.push_back(*variable);
        continue;
      }
      hasTunables = true;
      m_tunables = text;
      if (text.find("glibc.malloc.hugetlb=") == std::string_view::npos) {
        m_tunables += text.size() > kTunables.size() ? ":" : "";
        m_tunables += kHugePages;
      }
    }
    if (!hasTunables) m_tunables = std::string(kTunables) + std::string(kHugePages);
    m_pointers.push_back(m_tunables.data());
    m_pointers.push_back(nullptr);
  }
  CompilerEnvironment(const CompilerEnvironment&) = delete;
  CompilerEnvironment& operator=(const CompilerEnvironment&) = delete;

  char* const* Get() const { return m_pointers.data(); }

 private:
  std::string m_tunables;
  std::vector<char*> m_pointers;  ///< into the host's environment, which outlives the spawn, and m_tunables
};

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    Close();
    m_fd = std::exchange(other.m_fd, -1);
    return *this;
  }
  ~FileDescriptor() { Close(); }

  int Get() const { return m_fd; }
  void Close() {
    if (m_fd >= 0) close(std::exchange(m_fd, -1));
  }

 private:
  int m_fd = -1;
};

struct Pipe {
  FileDescriptor read, write;

  bool Open() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    read = FileDescriptor(ends[0]);
    write = FileDescriptor(ends[1]);
    return true;
  }

  /// Lets a writer hand over up to `bytes` without waiting for the reader, as far as the system allows: a request that
  /// fits is written while the new process still builds its tables, and its caller goes on meanwhile. What it may
  /// hand over, which may be less.
  size_t Widen(int bytes) {
    static_cast<void>(fcntl(write.Get(), F_SETPIPE_SZ, bytes));
    const int room = fcntl(write.Get(), F_GETPIPE_SZ);
    return room > 0 ? static_cast<size_t>(room) : 0;
  }
};

/// Whether a process still builds glslang's tables, as any thread may ask while another reads from the process: the
/// process writes its first frame once it has built them, or ends. Polls a read end of the process's results of its
/// own, and reads nothing.
class TableBuild {
 public:
  explicit TableBuild(int results) : m_results(fcntl(results, F_DUPFD_CLOEXEC, 0)) {}

  /// Told by the reader of the process's first frame, which a poll may then no longer see.
  void End() { m_hasEnded = true; }

  /// Waits up to `wait` for the build to end; whether it goes on still.
  bool GoesOn(std::chrono::milliseconds wait = {}) {
    if (m_hasEnded || m_results.Get() < 0) return false;
    pollfd results{.fd = m_results.Get(), .events = POLLIN};
    const int polled = poll(&results, 1, static_cast<int>(wait.count()));
    if (polled > 0 || (polled < 0 && errno != EINTR)) m_hasEnded = true;  // a frame, the end, or a broken pipe
    return !m_hasEnded;
  }

  /// Waits, until `deadline` at most or until `stop`, for the build to end, and counts it as ended from then on.
  void Await(Clock::time_point deadline, const std::atomic<bool>& stop) {
    constexpr std::chrono::milliseconds kSlice(10);  // a reader may take the frame between two polls
    while (!stop && Clock::now() < deadline && GoesOn(kSlice)) {
    }
    m_hasEnded = true;
  }

 private:
  FileDescriptor m_results;
  std::atomic<bool> m_hasEnded = false;
};

std::string TimeLimit() {
  return "passes the compiler's time limit of " + std::to_string(limits::kTime.count()) + " s";
}

std::string Describe(int status) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    if (signal == SIGPROF || signal == SIGXCPU) return TimeLimit();
    return std::string("ends the compiler with the signal ") + sigabbrev_np(signal);
  }
  return "ends the compiler with the status " + std::to_string(WEXITSTATUS(status));
}

/// One compiler process, and the pipes to it. One caller at a time.
class CompilerProcess {
 public:
  /// Starts the process, or says why it cannot.
  static std::unique_ptr<CompilerProcess> Start(std::string& fault) {
    static const std::optional<std::filesystem::path> s_compiler = FindCompiler();
    if (!s_compiler) {
      fault = std::string("finds no ") + kCompilerName + " beside the engine";
      return nullptr;
    }
    Pipe requests, results;
    if (!requests.Open() || !results.Open()) {
      fault = std::string("cannot start the compiler: ") + std::strerror(errno);
      return nullptr;
    }
    const size_t requestRoom = requests.Widen(kRequestPipeBytes);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, requests.read.Get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, results.write.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    char* const arguments[] = {const_cast<char*>(kCompilerName), nullptr};
    pid_t pid = 0;
    const CompilerEnvironment environment;
    const int error = posix_spawn(&pid, s_compiler->c_str(), &actions, nullptr, arguments, environment.Get());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
      fault = std::string("cannot start the compiler: ") + std::strerror(error);
      return nullptr;
    }
    return std::unique_ptr<CompilerProcess>(
        new CompilerProcess(pid, std::move(requests.write), std::move(results.read), requestRoom));
  }

  /// The process's build of its tables, which outlives the process.
  const std::shared_ptr<TableBuild>& GetTableBuild() const { return m_tableBuild; }

  ~CompilerProcess() {
    m_requests.Close();  // the process ends when its input does
    m_results.Close();
    if (m_pid > 0 && IsOurs()) waitpid(m_pid, nullptr, 0);
  }

  /// A process started by the parent of a forked process is the parent's to use.
  bool IsOurs() const { return m_owner == getpid(); }
  bool IsAlive() const { return m_pid > 0; }
  /// Whether the process may take a request: it can end while it waits for one.
  bool IsReady() {
    if (!IsOurs()) return false;
    if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) m_pid = -1;
    return IsAlive();
  }

  /// Whether the process has said that it takes requests, without waiting for it to.
  bool IsTakingRequests() { return ReadReady(Clock::now()) == FrameRead::Whole; }

  /// Writes a request to the process; false if it has ended. The result is Receive's to read.
  bool Send(std::string_view request) {
    m_unanswered = 1;
    m_deadline = Clock::now() + limits::kWaitTime;
    return WriteFrame(m_requests.Get(), FrameKind::Request, request);
  }

  /// Whether the requests fit in the process's input at once, so that writing them cannot wait for the process, which
  /// answers them only once it has read them all.
  bool TakesTogether(std::span<const std::string> requests) const {
    size_t bytes = 0;
    for (const std::string& request : requests) bytes += sizeof(FrameHeader) + request.size();
    return bytes <= m_requestRoom;
  }

  /// Writes requests that TakesTogether allows in one call; false if the process has ended. The process answers them
  /// together, in turn, which Receive reads one at a time; the host waits for them as long as for each in turn.
  bool SendTogether(std::span<const std::string> requests) {
    m_unanswered = static_cast<uint32_t>(requests.size());
    m_deadline = Clock::now() + limits::kWaitTime * m_unanswered;
    return WriteFrames(m_requests.Get(), FrameKind::Request, requests);
  }

  /// Whether the last result that Receive gave is the process's own answer, rather than why there is none.
  bool WasAnswered() const { return m_wasAnswered; }

  /// The result of what Send wrote, or why there is none. `wasRead` tells whether the process took in the whole
  /// request before it ended: one that ended before cannot have been ended by it.
  FrontEndResult Receive(bool& wasRead) {
    wasRead = true;
    m_wasAnswered = false;
    std::string payload;
    if (!m_isStarted) {
      // A new process builds glslang's tables before it reads the request, which a busy machine can make slow: the
      // request's own time runs from when the process is ready.
      switch (ReadReady(m_deadline)) {
        case FrameRead::Whole: break;
        case FrameRead::Ended: wasRead = IsRequestTaken(); return End("");
        case FrameRead::TimedOut:
          kill(m_pid, SIGKILL);
          return End("cannot start the compiler: its process was not ready after " +
                     std::to_string(limits::kWaitTime.count()) + " s");
        case FrameRead::Malformed: return Kill();
      }
      m_deadline = Clock::now() + limits::kWaitTime * std::max(m_unanswered, 1u);
    }
    switch (ReadFrame(m_results.Get(), FrameKind::Result, payload, m_deadline)) {
      case FrameRead::Whole: break;
      case FrameRead::Ended: wasRead = IsRequestTaken(); return End("");
      case FrameRead::TimedOut:
        kill(m_pid, SIGKILL);
        return End("passes the compiler's time limit: the host waited " + std::to_string(limits::kWaitTime.count()) +
                   " s");
      case FrameRead::Malformed: return Kill();
    }
    std::optional<FrontEndResult> result = DecodeResult(payload);
    if (!result) return Kill();
    const bool isModule = !result->words.empty() && result->words.front() == kSpirvMagic;
    if (result->outcome == FrontEndResult::Outcome::Compiled && !isModule) return Kill();
    if (result->outcome == FrontEndResult::Outcome::PassedLimit) End("");  // the process ends after it
    m_wasAnswered = true;
    if (m_unanswered > 0) --m_unanswered;
    m_deadline = Clock::now() + limits::kWaitTime * std::max(m_unanswered, 1u);
    return std::move(*result);
  }

  /// Ends a process whose result nobody will read.
  void Abandon() {
    kill(m_pid, SIGKILL);
    End("");
  }

  /// Why a request that the process never took in was not compiled.
  FrontEndResult EndUnread() { return End(""); }

 private:
  CompilerProcess(pid_t pid, FileDescriptor requests, FileDescriptor results, size_t requestRoom)
      : m_pid(pid),
        m_owner(getpid()),
        m_requests(std::move(requests)),
        m_results(std::move(results)),
        m_requestRoom(requestRoom),
        m_tableBuild(std::make_shared<TableBuild>(m_results.Get())) {}

  /// Reads, until `deadline`, the empty frame by which a new process says that it takes requests, once. What cannot be
  /// that frame leaves the process malformed for good.
  FrameRead ReadReady(Clock::time_point deadline) {
    if (m_isStarted) return FrameRead::Whole;
    if (m_isMalformed) return FrameRead::Malformed;
    std::string payload;
    FrameRead read = ReadFrame(m_results.Get(), FrameKind::Ready, payload, deadline);
    if (read == FrameRead::Whole && !payload.empty()) read = FrameRead::Malformed;
    m_isStarted = read == FrameRead::Whole;
    m_isMalformed = read == FrameRead::Malformed;
    if (read != FrameRead::TimedOut) m_tableBuild->End();
    return read;
  }

  /// Whether nothing that was written to the process waits in its pipe.
  bool IsRequestTaken() const {
    int waiting = 0;
    return ioctl(m_requests.Get(), FIONREAD, &waiting) == 0 && waiting == 0;
  }

  FrontEndResult Kill() {
    kill(m_pid, SIGKILL);
    End("");
    return Unfinished("makes the compiler answer what cannot be read");
  }

  /// Waits for the process, which has ended or will; the reason given, or else how it ended.
  FrontEndResult End(std::string reason) {
    m_tableBuild->End();
    m_requests.Close();
    m_results.Close();
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    return Unfinished(reason.empty() ? Describe(status) : std::move(reason));
  }

  pid_t m_pid;
  pid_t m_owner;
  FileDescriptor m_requests;
  FileDescriptor m_results;
  size_t m_requestRoom;  ///< of the pipe of requests
  std::shared_ptr<TableBuild> m_tableBuild;
  Clock::time_point m_deadline;
  uint32_t m_unanswered = 0;  ///< requests written and not answered yet
  bool m_isStarted = false;
  bool m_isMalformed = false;
  bool m_wasAnswered = false;
};

/// The processes that wait for work, how many are at work, and how many are being started ahead of it.
///
/// At most one process that the pool starts unasked, or that a caller who need not wait would start, builds glslang's
/// tables at a time. Those builds are most of a process's start, and the host builds its own beside them from the
/// engine's start. Started side by side, two processes became ready tens of milliseconds apart, and a program's stage
/// given to the later one waited for it while the other sat idle; one process that is ready compiles both stages in
/// turn in a few milliseconds, and the next builds its tables meanwhile.
class Pool {
 public:
  /// An idle process or a new one, or null with the reason. Waits while as many as may be are at work, unless told
  /// not to: then null with no reason, also where starting one would build tables beside another's build. A process
  /// that Prewarm is starting is waited for in either case, as it is moments away, where starting another would build
  /// glslang's tables once more.
  std::unique_ptr<CompilerProcess> Take(std::string& fault, bool mayWait = true) {
    {
      std::unique_lock lock(m_mutex);
      const auto isFree = [&] { return !m_idle.empty() || m_busy < MostProcesses(); };
      m_released.wait(lock, [&] { return !m_idle.empty() || m_starting == 0; });
      if (!mayWait && (!isFree() || (m_idle.empty() && FindTableBuild()))) return nullptr;
      m_released.wait(lock, isFree);
      std::erase_if(m_idle, [](const std::unique_ptr<CompilerProcess>& process) { return !process->IsReady(); });
      ++m_busy;
      if (!m_idle.empty()) {
        // One that still builds its tables only where none has built them. Of those that take requests, the one given
        // back last: its caches still hold glslang's tables and pools, where taking turns would find them cold.
        const auto taking = std::find_if(m_idle.rbegin(), m_idle.rend(),
                                         [](const std::unique_ptr<CompilerProcess>& process) {
                                           return process->IsTakingRequests();
                                         }).base();
        const auto chosen = taking != m_idle.begin() ? taking - 1 : m_idle.end() - 1;
        std::unique_ptr<CompilerProcess> process = std::move(*chosen);
        m_idle.erase(chosen);
        return process;
      }
    }
    std::unique_ptr<CompilerProcess> process = CompilerProcess::Start(fault);
    if (!process) {
      Give(nullptr);
      return nullptr;
    }
    const std::lock_guard lock(m_mutex);
    Watch(*process);
    return process;
  }

  /// Takes back a process that a caller is done with; one that ended is dropped.
  void Give(std::unique_ptr<CompilerProcess> process) {
    const std::lock_guard lock(m_mutex);
    --m_busy;
    Keep(std::move(process));
  }

  /// Starts idle processes until there are `processes`, or as many as may be, counting those at work; each once no
  /// other builds its tables, waiting for that.
  void Prewarm(uint32_t processes) {
    for (;;) {
      std::shared_ptr<TableBuild> building;
      {
        const std::lock_guard lock(m_mutex);
        if (m_isStopping || m_idle.size() + m_busy + m_starting >= std::min(processes, MostProcesses())) return;
        building = FindTableBuild();
        if (!building) ++m_starting;
      }
      if (building) {
        // A process held back, or one that never says that it is ready, counts as built once its request would
        // have timed out.
        building->Await(Clock::now() + limits::kWaitTime, m_isStopping);
        continue;
      }
      std::string fault;
      std::unique_ptr<CompilerProcess> process = CompilerProcess::Start(fault);
      const bool started = process != nullptr;
      {
        const std::lock_guard lock(m_mutex);
        --m_starting;
        if (process) Watch(*process);
        Keep(std::move(process));
      }
      if (!started) return;
    }
  }

  static uint32_t MostProcesses() {
    static const uint32_t s_most = std::clamp(CompilerFence::CountUsableProcessors(), 1u, kMostProcesses);
    return s_most;
  }

  void StopPrewarming() { m_isStopping = true; }

  void DropIdle() {
    // Declared before the lock, so that they end, each waited for, once it is released.
    std::vector<std::unique_ptr<CompilerProcess>> dropped;
    const std::lock_guard lock(m_mutex);
    dropped.swap(m_idle);
  }

 private:
  /// A build of tables that goes on, forgetting those that have ended; with the lock held.
  std::shared_ptr<TableBuild> FindTableBuild() {
    std::erase_if(m_tableBuilds, [](const std::shared_ptr<TableBuild>& build) { return !build->GoesOn(); });
    return m_tableBuilds.empty() ? nullptr : m_tableBuilds.front();
  }

  /// Counts the build of a process that has just started; with the lock held.
  void Watch(const CompilerProcess& process) {
    static_cast<void>(FindTableBuild());  // so that those ended do not gather
    m_tableBuilds.push_back(process.GetTableBuild());
  }

  /// With the lock held.
  void Keep(std::unique_ptr<CompilerProcess> process) {
    if (process && process->IsAlive()) m_idle.push_back(std::move(process));
    m_released.notify_all();
  }

  std::mutex m_mutex;
  std::condition_variable m_released;
  std::vector<std::unique_ptr<CompilerProcess>> m_idle;
  std::vector<std::shared_ptr<TableBuild>> m_tableBuilds;  ///< of the processes started, until they end
  uint32_t m_busy = 0;
  uint32_t m_starting = 0;
  std::atomic<bool> m_isStopping = false;
};

/// Never destroyed: the processes end with the host's ends of their pipes.
Pool& GetPool() {
  static ZUN::vImmortal<Pool> s_pool;
  return *s_pool;
}

/// The processes that the thread has taken and not given back, and how many of those had built their tables then.
thread_local uint32_t t_heldProcesses = 0;
thread_local uint32_t t_heldTakingRequests = 0;

void Release(std::unique_ptr<CompilerProcess> process, bool wasTakingRequests) {
  --t_heldProcesses;
  if (wasTakingRequests) --t_heldTakingRequests;
  GetPool().Give(std::move(process));
}

/// A process that the thread has taken, given back when it goes.
class Held {
 public:
  explicit Held(std::unique_ptr<CompilerProcess> process) : m_process(std::move(process)) {
    if (!m_process) return;
    ++t_heldProcesses;
    m_isTakingRequests = m_process->IsTakingRequests();
    if (m_isTakingRequests) ++t_heldTakingRequests;
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (m_process) Release(std::move(m_process), m_isTakingRequests);
  }

  CompilerProcess* Get() const { return m_process.get(); }

 private:
  std::unique_ptr<CompilerProcess> m_process;
  bool m_isTakingRequests = false;
};

/// Shows a result to the witness of limits and to the takeover, where they are set.
void Witness(FrontEndResult& result) {
  if (result.outcome == FrontEndResult::Outcome::PassedLimit && s_limitWitness) s_limitWitness(result.message);
}

void Witness(const FrontEndRequest& request, FrontEndResult& result) {
  Witness(result);
  if (s_takeover) s_takeover(request, result);
}

}  // namespace

namespace CompilerFence {

uint32_t CountUsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<uint32_t>(CPU_COUNT(&set));
}

/// The request as it crosses, and the process that has it, or the result when there is no such process.
struct Started::State {
  std::optional<FrontEndRequest> request;  ///< for the takeover alone
  std::string encoded;
  std::unique_ptr<CompilerProcess> process;
  bool isTakingRequests = false;  ///< of the process, when it was taken
  bool isSent = false;
  FrontEndResult result;
};

Started::Started(std::unique_ptr<State> state) : m_state(std::move(state)) {}
Started::Started(Started&&) noexcept = default;

Started& Started::operator=(Started&& other) noexcept {
  if (this == &other) return *this;
  Drop();
  m_state = std::move(other.m_state);
  return *this;
}

Started::~Started() { Drop(); }

void Started::Drop() {
  if (!m_state || !m_state->process) return;
  m_state->process->Abandon();
  m_state->process.reset();
  Release(nullptr, m_state->isTakingRequests);
}

namespace {

/// Takes a process for the request and writes the request to it; without one, the result says why. Waits for a
/// process only where asked to and the thread holds none. A stage that goes beside the thread's others is given no
/// process that still builds glslang's tables where one of those has built them: that one finishes its stage and then
/// this, most often before the new one would have started.
void Send(Started::State& state, bool mayWait, bool isBesideOthers = false) {
  std::string fault;
  state.process = GetPool().Take(fault, mayWait && t_heldProcesses == 0);
  if (!state.process) {
    state.result = Unfinished(std::move(fault));
    return;
  }
  ++t_heldProcesses;
  state.isTakingRequests = state.process->IsTakingRequests();
  if (state.isTakingRequests) ++t_heldTakingRequests;
  if (isBesideOthers && !state.isTakingRequests && t_heldTakingRequests > 0) {
    Release(std::move(state.process), false);  // not started, for want of a process
    return;
  }
  state.isSent = state.process->Send(state.encoded);
}

Started Begin(const FrontEndRequest& request, bool mayWait) {
  auto state = std::make_unique<Started::State>();
  if (s_takeover) state->request = request;
  state->encoded = EncodeRequest(request);
  if (state->encoded.size() > kMaxFrameSize) {
    state->result = Unfinished("is larger than the compiler takes");
  } else {
    Send(*state, mayWait, !mayWait);
  }
  return Started(std::move(state));
}

}  // namespace

std::optional<Started> Start(const FrontEndRequest& request) {
  Started started = Begin(request, false);
  // Not started for want of a process, which alone leaves no reason.
  if (!started.Get().process && started.Get().result.message.empty()) return std::nullopt;
  return started;
}

FrontEndResult Finish(Started started) {
  Started::State& state = started.Get();
  // A process can end while it waits, of a cause of its own or of another's: a request that it never took in is
  // given once more to another.
  constexpr int kTries = 2;
  for (int tried = 1; state.process; ++tried) {
    bool wasRead = state.isSent;
    state.result = state.isSent ? state.process->Receive(wasRead) : state.process->EndUnread();
    Release(std::move(state.process), state.isTakingRequests);
    if (wasRead || tried == kTries) break;
    Send(state, true);
  }
  if (state.request) {
    Witness(*state.request, state.result);
  } else {
    Witness(state.result);
  }
  return std::move(state.result);
}

FrontEndResult Compile(const FrontEndRequest& request) { return Finish(Begin(request, true)); }

std::vector<FrontEndResult> CompileInTurn(std::span<const FrontEndRequest> requests) {
  std::vector<std::string> encoded;
  encoded.reserve(requests.size());
  for (const FrontEndRequest& request : requests) encoded.push_back(EncodeRequest(request));
  std::vector<std::optional<FrontEndResult>> results(requests.size());
  if (requests.size() > 1) {
    std::string fault;
    Held held(GetPool().Take(fault, t_heldProcesses == 0));
    CompilerProcess* process = held.Get();
    if (process && process->TakesTogether(encoded) && process->SendTogether(encoded)) {
      for (size_t index = 0; index < requests.size() && process->IsAlive(); ++index) {
        bool wasRead = true;
        FrontEndResult result = process->Receive(wasRead);
        // Where the process ended without an answer while it held others, which of them ended it is not known: each
        // that it left unanswered compiles on its own below, as it would have.
        const bool isLast = index + 1 == requests.size();
        if (process->WasAnswered() || (isLast && wasRead)) results[index] = std::move(result);
      }
    }
  }
  std::vector<FrontEndResult> answered;
  answered.reserve(requests.size());
  for (size_t index = 0; index < requests.size(); ++index) {
    if (!results[index]) {
      answered.push_back(Compile(requests[index]));
      continue;
    }
    Witness(requests[index], *results[index]);
    answered.push_back(std::move(*results[index]));
  }
  return answered;
}

void SetLimitWitness(LimitWitness witness) { s_limitWitness = witness; }

void SetTakeover(Takeover takeover) { s_takeover = takeover; }

void Prewarm(uint32_t processes) { GetPool().Prewarm(processes); }

void StopPrewarming() { GetPool().StopPrewarming(); }

void DropIdleProcesses() { GetPool().DropIdle(); }

}  // namespace CompilerFence

}  // namespace gfx

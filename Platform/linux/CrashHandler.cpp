#include "Platform/linux/CrashHandler.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "Platform/linux/PosixFiles.hpp"
#include "Platform/linux/XdgDirs.hpp"
#include "VelmorandCore/reports/CrashReports.hpp"
#include "VelmorandCore/support/Json.hpp"

namespace Velmorand {
namespace {

// The crash handler's whole state: fixed storage filled at installation and only read in
// the handler, which must neither allocate nor take a lock.
constexpr int handledSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t mostFrames = 64;
constexpr std::size_t alternateStackSize = 256 * 1024;

int folderFd = -1;
char headerTail[2048];  // the header after its time stamp
std::size_t headerTailLength = 0;
volatile sig_atomic_t handling = 0;

// Collects text in a fixed buffer and writes it out whenever the buffer fills; without a
// descriptor it only collects, for a short text such as a file name.
class Writer {
public:
    explicit Writer(int fd) : fd_(fd) {}
    ~Writer() { flush(); }

    // The collected text as a C string, when it has no descriptor.
    void terminate() { put('\0'); }
    const char* written() const { return buffer_; }

    Writer& text(std::string_view s) {
        for (const char c : s) put(c);
        return *this;
    }
    // A JSON string's inside: bytes outside printable ASCII become "?", as the report is
    // read as strict UTF-8.
    Writer& escaped(std::string_view s) {
        for (const char c : s) {
            if (c == '"' || c == '\\') {
                put('\\');
                put(c);
            } else {
                put(c >= 0x20 && c < 0x7f ? c : '?');
            }
        }
        return *this;
    }
    Writer& decimal(std::int64_t value) {
        if (value < 0) put('-');
        std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        return digits(magnitude, 10, 1);
    }
    Writer& padded(std::uint64_t value, int width) { return digits(value, 10, width); }
    Writer& hex(std::uint64_t value) {
        text("0x");
        return digits(value, 16, 1);
    }

private:
    Writer& digits(std::uint64_t value, unsigned base, int width) {
        char reversed[24];
        int count = 0;
        do {
            reversed[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0 || count < width);
        while (count > 0) put(reversed[--count]);
        return *this;
    }
    void put(char c) {
        if (length_ == sizeof buffer_) flush();
        if (length_ < sizeof buffer_) buffer_[length_++] = c;
    }
    void flush() {
        if (fd_ < 0) return;
        std::size_t done = 0;
        while (done < length_) {
            const ssize_t n = ::write(fd_, buffer_ + done, length_ - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        length_ = 0;
    }

    int fd_;
    char buffer_[4096];
    std::size_t length_ = 0;
};

struct CivilTime {
    std::int64_t year;
    unsigned month, day, hour, minute, second, centisecond;
};

// gmtime takes a lock, so the calendar is worked out here (days to civil date after
// Howard Hinnant's algorithm).
CivilTime civilTime(const timespec& now) {
    const std::int64_t seconds = now.tv_sec;
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0),
            month,
            day,
            static_cast<unsigned>(rest / 3600),
            static_cast<unsigned>(rest / 60 % 60),
            static_cast<unsigned>(rest % 60),
            static_cast<unsigned>(now.tv_nsec / 10'000'000)};
}

// A fresh report file, never one that is there already (two crashes in one second).
int createReport(const CivilTime& t) {
    for (int attempt = 1; attempt <= 9; ++attempt) {
        Writer name(-1);
        name.text("Velmorand-").padded(static_cast<std::uint64_t>(t.year), 4).text("-").padded(t.month, 2);
        name.text("-").padded(t.day, 2).text("-").padded(t.hour, 2).padded(t.minute, 2).padded(t.second, 2);
        if (attempt > 1) name.text("-").padded(static_cast<std::uint64_t>(attempt), 1);
        name.text(".ips").terminate();
        const int report =
            ::openat(folderFd, name.written(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (report >= 0 || errno != EEXIST) return report;
    }
    return -1;
}

std::string_view signalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        default: return "SIGABRT";
    }
}

std::string_view signalDescription(int signal) {
    switch (signal) {
        case SIGSEGV: return "Segmentation fault";
        case SIGBUS: return "Bus error";
        case SIGILL: return "Illegal instruction";
        case SIGFPE: return "Arithmetic exception";
        default: return "Aborted";
    }
}

// The images that hold the frames, named as /proc/self/maps names their files.
struct Images {
    static constexpr std::size_t most = 32;
    static constexpr std::size_t longestPath = 256;
    char paths[most][longestPath];
    std::size_t count = 0;

    // The image's index, added when new; `most` when the table is full.
    std::size_t indexOf(std::string_view path) {
        for (std::size_t i = 0; i < count; ++i) {
            if (path == paths[i]) return i;
        }
        if (count == most || path.size() >= longestPath) return most;
        std::memcpy(paths[count], path.data(), path.size());
        paths[count][path.size()] = '\0';
        return count++;
    }
};

struct Frame {
    std::uintptr_t address = 0;
    std::size_t image = Images::most;  // none known
    std::uintptr_t offset = 0;         // into the image's file, for addr2line
};

std::uintptr_t parseHex(std::string_view& s) {
    std::uintptr_t value = 0;
    while (!s.empty()) {
        const char c = s.front();
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) break;
        value = value * 16 + static_cast<std::uintptr_t>(digit);
        s.remove_prefix(1);
    }
    return value;
}

void skipField(std::string_view& s) {
    while (!s.empty() && s.front() != ' ') s.remove_prefix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
}

// One line of /proc/self/maps: "start-end perms offset dev inode path".
void matchMapping(std::string_view line, Frame* frames, std::size_t count, Images& images) {
    const std::uintptr_t start = parseHex(line);
    if (line.empty() || line.front() != '-') return;
    line.remove_prefix(1);
    const std::uintptr_t end = parseHex(line);
    skipField(line);
    const bool executable = line.size() > 2 && line[2] == 'x';
    skipField(line);
    const std::uintptr_t fileOffset = parseHex(line);
    skipField(line);
    skipField(line);
    skipField(line);
    if (!executable || line.empty()) return;
    for (std::size_t i = 0; i < count; ++i) {
        if (frames[i].address < start || frames[i].address >= end) continue;
        frames[i].image = images.indexOf(line);
        frames[i].offset = frames[i].address - start + fileOffset;
    }
}

void findImages(Frame* frames, std::size_t count, Images& images) {
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buffer[4096];
    std::size_t kept = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer + kept, sizeof buffer - kept);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const std::size_t filled = kept + static_cast<std::size_t>(n);
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < filled; ++i) {
            if (buffer[i] != '\n') continue;
            matchMapping(std::string_view(buffer + lineStart, i - lineStart), frames, count, images);
            lineStart = i + 1;
        }
        kept = filled - lineStart;
        if (kept == sizeof buffer) kept = 0;  // a line longer than the buffer is no mapping we can name
        std::memmove(buffer, buffer + lineStart, kept);
    }
    ::close(fd);
}

// Static storage, not the stack's, and no guard to take on first use.
Images crashImages;

std::string_view baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void writeReport(int signal, const siginfo_t* info, std::uintptr_t crashedAt) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const CivilTime t = civilTime(now);
    const int fd = createReport(t);
    if (fd < 0) return;

    void* addresses[mostFrames];
    const int depth = ::backtrace(addresses, static_cast<int>(mostFrames));
    // The handler's own frames and the signal trampoline come first; the trace starts where
    // the signal struck, or after the handler's first frame when that place is unknown.
    int first = 1;
    for (int i = 0; i < depth; ++i) {
        if (crashedAt != 0 && reinterpret_cast<std::uintptr_t>(addresses[i]) == crashedAt) {
            first = i;
            break;
        }
    }
    Frame frames[mostFrames];
    std::size_t count = 0;
    for (int i = first; i < depth; ++i) frames[count++].address = reinterpret_cast<std::uintptr_t>(addresses[i]);
    crashImages.count = 0;
    findImages(frames, count, crashImages);

    {
        Writer w(fd);
        w.text("{\"timestamp\":\"").padded(static_cast<std::uint64_t>(t.year), 4).text("-").padded(t.month, 2);
        w.text("-").padded(t.day, 2).text(" ").padded(t.hour, 2).text(":").padded(t.minute, 2).text(":");
        w.padded(t.second, 2).text(".").padded(t.centisecond, 2).text(" +0000\",");
        w.text(std::string_view(headerTail, headerTailLength));

        w.text("{\"pid\":").decimal(::getpid()).text(",\"procName\":\"Velmorand\",\"exception\":{\"type\":\"");
        w.text(signalDescription(signal)).text("\",\"signal\":\"").text(signalName(signal));
        w.text("\",\"codes\":\"code ").decimal(info ? info->si_code : 0);
        // A fault the kernel raised names its address; a signal sent by a process has none.
        const bool fault = info && info->si_code > 0 && signal != SIGABRT;
        if (fault) w.text(", address ").hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
        w.text("\"},\"termination\":{\"namespace\":\"SIGNAL\",\"code\":").decimal(signal);
        w.text(",\"summary\":\"").text(signalDescription(signal)).text(": ").decimal(signal);
        if (fault) w.text(" at ").hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
        w.text("\"}");
        w.text(",\"faultingThread\":0,\"threads\":[{\"id\":").decimal(::syscall(SYS_gettid));
        w.text(",\"triggered\":true,\"frames\":[");
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) w.text(",");
            // The symbol is the offset into the image's file until someone resolves it.
            w.text("{\"imageIndex\":").decimal(static_cast<std::int64_t>(frames[i].image));
            w.text(",\"address\":\"").hex(frames[i].address).text("\"");
            if (frames[i].image < crashImages.count) w.text(",\"symbol\":\"+").hex(frames[i].offset).text("\"");
            w.text("}");
        }
        w.text("]}],\"images\":[");
        for (std::size_t i = 0; i < crashImages.count; ++i) {
            if (i > 0) w.text(",");
            const std::string_view path(crashImages.paths[i]);
            w.text("{\"name\":\"").escaped(baseName(path)).text("\",\"path\":\"").escaped(path).text("\"}");
        }
        w.text("]}\n");
    }
    ::fsync(fd);
    ::close(fd);
}

// Where the signal struck: the instruction pointer of the interrupted context.
std::uintptr_t interruptedAt(const void* context) {
    const auto* machine = &static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(machine->gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(machine->pc);
#else
    (void)machine;
    return 0;
#endif
}

void onCrash(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    if (!handling) {
        handling = 1;
        writeReport(signal, info, context ? interruptedAt(context) : 0);
    }
    // The default action is back (SA_RESETHAND); the signal raised again ends the process
    // once the handler returns, as the first one would have.
    ::raise(signal);
    errno = savedErrno;
}

std::string headerAfterTimestamp(const CrashReportHeader& header) {
    utsname system{};
    const std::string release = ::uname(&system) == 0 ? system.release : "?";
    const VelmorandCore::Json fields = {
        {"app_name", "Velmorand"},
        {"app_version", header.appVersion},
        {"build_version", header.build},
        {"bug_type", "309"},
        {"os_version", "Linux " + release},
        {"bundleID", std::string(VelmorandCore::CrashReports::appBundleID)},
        {"name", "Velmorand"},
    };
    const auto text = VelmorandCore::json::dump(fields).value_or("{}");
    return text.substr(1) + "\n";  // after the opening brace, which the time stamp follows
}

}  // namespace

Failure installCrashHandler(const std::string& folder, const CrashReportHeader& header) {
    // Reports go only to a folder of our own: a link in its place is refused before anything is
    // made or changed, and the open below refuses one planted meanwhile.
    if (posix::isSymbolicLink(folder)) return SystemError{ELOOP, folder + " is a symbolic link, which is not followed"};
    if (auto failure = posix::makeFolder(folder, 0700, true)) return failure;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return SystemError::fromErrno(errno);
    const std::string tail = headerAfterTimestamp(header);
    if (tail.size() > sizeof headerTail) {
        ::close(fd);
        return SystemError::fromErrno(ENAMETOOLONG);
    }
    if (folderFd >= 0) ::close(folderFd);
    folderFd = fd;
    std::memcpy(headerTail, tail.data(), tail.size());
    headerTailLength = tail.size();

    // The first backtrace loads the unwinder, which allocates: done here, not in a crash.
    void* warm[1];
    ::backtrace(warm, 1);

    // An overflowed stack leaves no room for the handler on it.
    static void* alternateStack = nullptr;
    if (!alternateStack) {
        void* memory = ::mmap(nullptr, alternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return SystemError::fromErrno(errno);
        alternateStack = memory;
    }
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = alternateStackSize;
    if (::sigaltstack(&stack, nullptr) != 0) return SystemError::fromErrno(errno);

    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : handledSignals) {
        if (::sigaction(signal, &action, nullptr) != 0) return SystemError::fromErrno(errno);
    }
    return std::nullopt;
}

std::string standardCrashFolder() { return xdg::stateHome() + "/Velmorand/crashes"; }

}  // namespace Velmorand

// Kills a child process at an exact system call: the kernel holds the child at each call of the
// kinds named (a seccomp filter that hands the call to this process) and this process lets it go
// on or kills it there. A signal sent from outside, on a file system event, lands a moment too
// late to stop a process between two calls that follow each other closely.
#pragma once

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

namespace corvina_test {

#if defined(__x86_64__)
inline constexpr unsigned kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr unsigned kAuditArch = AUDIT_ARCH_AARCH64;
#else
inline constexpr unsigned kAuditArch = 0;  // no stop on this machine: the caller skips
#endif

// The system calls that remove a name.
inline std::vector<long> RemovalCalls() {
  std::vector<long> calls = {SYS_unlinkat};
#ifdef SYS_unlink
  calls.push_back(SYS_unlink);
#endif
  return calls;
}

enum class StopOutcome {
  killed,       // killed at the call, before it took effect
  ended,        // the child made fewer such calls and ended by itself (its exit code in *code)
  unavailable,  // the kernel offers no such stop here (old kernel, filters refused)
};

namespace detail {

// In the child: the filter that hands every call of `calls` to the listener; the listener's
// descriptor, -1 when the kernel refuses.
inline int InstallStopFilter(const std::vector<long>& calls) {
  if (kAuditArch == 0 || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  std::vector<sock_filter> code;
  code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0));
  code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // Jump to the last statement but one (hand over) when it matches.
    const auto toHandOver = static_cast<unsigned char>(calls.size() - i);
    code.push_back(
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(calls[i]), toHandOver, 0));
  }
  code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  code.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
  sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
  return static_cast<int>(
      ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

inline bool SendDescriptor(int socket, int fd) {
  char byte = fd >= 0 ? 1 : 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  if (fd >= 0) {
    message.msg_control = room;
    message.msg_controllen = sizeof room;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
  }
  return ::sendmsg(socket, &message, 0) == 1;
}

inline int ReceiveDescriptor(int socket) {
  char byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = room;
  message.msg_controllen = sizeof room;
  if (::recvmsg(socket, &message, MSG_CMSG_CLOEXEC) != 1 || byte == 0) return -1;
  const cmsghdr* header = CMSG_FIRSTHDR(&message);
  if (!header || header->cmsg_type != SCM_RIGHTS) return -1;
  int fd = -1;
  std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
  return fd;
}

}  // namespace detail

// Runs `body` in a child (its result the child's exit code) and kills the child at its nth call
// (from 1) of any of `calls` made after `body` began, before that call takes effect; the calls
// before it go on as usual.
inline StopOutcome RunKilledAtCall(const std::function<int()>& body, const std::vector<long>& calls,
                                   int nth, int* code = nullptr) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    return StopOutcome::unavailable;
  const pid_t child = ::fork();
  if (child < 0) return StopOutcome::unavailable;
  if (child == 0) {
    ::close(pair[0]);
    const int listener = detail::InstallStopFilter(calls);
    if (!detail::SendDescriptor(pair[1], listener) || listener < 0) ::_exit(127);
    ::close(listener);
    ::close(pair[1]);
    ::_exit(body());
  }
  ::close(pair[1]);
  const int listener = detail::ReceiveDescriptor(pair[0]);
  ::close(pair[0]);
  bool killed = false;
  bool refused = false;  // a kernel that cannot let a held call go on (before Linux 5.5)
  int seen = 0;
  while (listener >= 0 && !killed && !refused) {
    pollfd ready{listener, POLLIN, 0};
    // The listener hangs up when the child has ended.
    if (::poll(&ready, 1, -1) != 1 || !(ready.revents & POLLIN)) break;
    seccomp_notif call{};
    if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) continue;
    if (++seen == nth) {
      killed = ::kill(child, SIGKILL) == 0;
      break;
    }
    seccomp_notif_resp answer{};
    answer.id = call.id;
    answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    // ENOENT: the child was killed meanwhile; anything else would hold it for ever.
    if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer) != 0 && errno != ENOENT) {
      ::kill(child, SIGKILL);
      refused = true;
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (listener >= 0) ::close(listener);
  if (listener < 0 || refused) return StopOutcome::unavailable;
  if (killed) return StopOutcome::killed;
  if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return StopOutcome::ended;
}

}  // namespace corvina_test

// Arbitrary bytes as a window entry of the window registry and as datagrams on a window's
// socket: an entry is taken or passed over (titles within their buffer), stray datagrams are
// dropped, and a message posted after them still arrives as it was sent.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/window_registry.h"

namespace {

using platform::WindowHandle;

// Sends the bytes to the socket as datagrams of the lengths their first bytes give; fewer than
// the queue of a socket holds (10 by default), so that the message posted after them fits.
void SendDatagrams(const std::string& socketPath, std::string_view bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath.data(),
              std::min(socketPath.size(), sizeof address.sun_path - 1));
  for (int sent = 0; !bytes.empty() && sent < 8; ++sent) {
    const std::size_t length =
        std::min<std::size_t>(bytes.size(), 1 + static_cast<unsigned char>(bytes[0]) % 40);
    ::sendto(fd, bytes.data(), length, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&address),
             sizeof address);
    bytes.remove_prefix(length);
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = fuzz_support::MakeTempFolder("window-registry-fuzz");
  static const platform::WindowRegistry registry(folder + "/windows");
  static const std::unique_ptr<platform::RegisteredWindow> own =
      registry.register_window("own window");
  if (!own || size > 8192) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const WindowHandle other = own->handle() + 1000;
  fuzz_support::WriteBytes(folder + "/windows/" + std::to_string(other) + ".entry",
                           std::string(bytes));
  for (const WindowHandle window : registry.z_order())
    if (registry.window_title(window).size() > platform::kTitleBufferLength) std::abort();
  if (registry.window_title(other).size() > platform::kTitleBufferLength) std::abort();
  (void)registry.first_child(other);
  (void)registry.bring_to_front(other);
  ::unlink((folder + "/windows/" + std::to_string(other) + ".entry").c_str());

  SendDatagrams(folder + "/windows/" + std::to_string(own->handle()) + ".sock", bytes);
  if (!registry.post(own->handle(), 0x0400, -7, 2147483647)) std::abort();
  std::optional<platform::ForeignMessage> last;
  while (auto message = own->receive()) last = message;
  if (!last || last->message != 0x0400 || last->wParam != -7 || last->lParam != 2147483647)
    std::abort();
  return 0;
}

#include "ui/shell/StatusText.h"

#include <iconv.h>

#include <cerrno>
#include <string>

#include <QStringDecoder>

namespace plakor::ui {
namespace {

const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);
constexpr char16_t kReplacement = u'\uFFFD';

// Closes the conversion on every path out.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : handle_(::iconv_open(to, from)) {}
  ~IconvHandle() {
    if (handle_ != kNoHandle) ::iconv_close(handle_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  bool Ok() const { return handle_ != kNoHandle; }
  iconv_t Get() const { return handle_; }

 private:
  iconv_t handle_;
};

QString FromGbk(std::string_view bytes) {
  IconvHandle gbk("UTF-8", kTextCodePage);
  if (!gbk.Ok()) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  std::string utf8;
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char buffer[256];
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = ::iconv(gbk.Get(), &in, &inLeft, &out, &outLeft);
    utf8.append(buffer, static_cast<std::size_t>(out - buffer));
    if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // A byte GBK does not define, or a pair cut off at the end.
    utf8 += QString(kReplacement).toStdString();
    ++in;
    --inLeft;
    ::iconv(gbk.Get(), nullptr, nullptr, nullptr, nullptr);
  }
  return QString::fromStdString(utf8);
}

}  // namespace

QString DecodeStatusText(std::string_view bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return text;
  return FromGbk(bytes);
}

}  // namespace plakor::ui

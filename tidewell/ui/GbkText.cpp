/*
 * Converts between the boxes' GBK code page and Qt text through iconv, with a fresh converter for
 * each call. Decoding never fails: unknown bytes become U+FFFD, and without a converter the bytes
 * show as Latin-1. Encoding fails on the first character that GBK lacks. DecodeMessage tries
 * strict UTF-8 first and falls back to GBK.
 */
#include "tidewell/ui/GbkText.h"

#include <iconv.h>

#include <cerrno>
#include <QStringDecoder>

namespace tidewell::ui {
namespace {

const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);

// One conversion descriptor for one call; iconv handles are not shared
// between threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(::iconv_open(to, from)) {}
  ~Converter() {
    if (handle_ != kNoHandle) ::iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Open() const { return handle_ != kNoHandle; }

  // Converts `in`; with `skipBad` an undecodable byte becomes `replacement`,
  // else the conversion fails on it.
  std::optional<std::string> Run(std::string_view in, bool skipBad, std::string_view replacement) {
    std::string out;
    char* from = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buffer[256];
    while (left > 0) {
      char* to = buffer;
      std::size_t room = sizeof buffer;
      // iconv moves `from` and `left` past what it converted and `to` past what it wrote, so the
      // output is appended before the result is checked.
      const std::size_t result = ::iconv(handle_, &from, &left, &to, &room);
      out.append(buffer, static_cast<std::size_t>(to - buffer));
      if (result != static_cast<std::size_t>(-1)) continue;
      // The 256-byte buffer is full; the next pass continues from where this one stopped.
      if (errno == E2BIG) continue;
      if (!skipBad) return std::nullopt;
      // A bad or truncated sequence: one byte becomes the replacement, and the conversion state is
      // reset before going on.
      out.append(replacement);
      ++from;
      --left;
      ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    }
    // A call without input writes out whatever the conversion state still holds.
    char* to = buffer;
    std::size_t room = sizeof buffer;
    ::iconv(handle_, nullptr, nullptr, &to, &room);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    return out;
  }

 private:
  iconv_t handle_;
};

}  // namespace

QString DecodeGbk(std::string_view bytes) {
  Converter converter("UTF-8", kTextCodePage);
  if (!converter.Open())
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  const auto utf8 = converter.Run(bytes, true, "\xEF\xBF\xBD");
  return QString::fromUtf8(utf8->data(), static_cast<qsizetype>(utf8->size()));
}

std::optional<std::string> EncodeGbk(const QString& text) {
  Converter converter(kTextCodePage, "UTF-8");
  if (!converter.Open()) return std::nullopt;
  const QByteArray utf8 = text.toUtf8();
  return converter.Run(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                       false, {});
}

QString DecodeMessage(std::string_view bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return text;
  return DecodeGbk(bytes);
}

}  // namespace tidewell::ui

#include "plakor/ui/editor/BoxText.h"

#include <iconv.h>

#include <QFile>
#include <cerrno>

namespace plakor::ui {
namespace {

constexpr std::size_t kChunkBytes = 1024;

// One iconv conversion descriptor, closed on scope exit.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`. With `skipBad`, an invalid or unconvertible
  // sequence becomes `replacement` and conversion goes on after one byte;
  // otherwise it ends the conversion with false.
  bool Convert(std::string_view in, std::string& out, bool skipBad,
               std::string_view replacement = {}) {
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char buffer[kChunkBytes];
    while (inLeft > 0) {
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      if (rc != static_cast<std::size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      if (!skipBad) return false;
      out.append(replacement);
      ++inPtr;
      --inLeft;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
  }

 private:
  iconv_t cd_;
};

}  // namespace

QString DecodeBoxText(std::string_view bytes) {
  Converter converter("UTF-8", kBoxCodePage);
  std::string utf8;
  if (!converter.Valid()) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  converter.Convert(bytes, utf8, true, "\xEF\xBF\xBD");
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::optional<std::string> EncodeBoxText(const QString& text) {
  Converter converter(kBoxCodePage, "UTF-8");
  if (!converter.Valid()) return std::nullopt;
  const QByteArray utf8 = text.toUtf8();
  std::string out;
  if (!converter.Convert(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                         out, false)) {
    return std::nullopt;
  }
  return out;
}

QString DecodeFileName(std::string_view bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::optional<std::string> EncodeFileName(const QString& text) {
  const QByteArray bytes = QFile::encodeName(text);
  if (QFile::decodeName(bytes) != text) return std::nullopt;
  return bytes.toStdString();
}

bool HoldsLineBreak(const QString& text) {
  return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
         text.contains(QChar(QChar::LineSeparator)) || text.contains(QChar(QChar::ParagraphSeparator)) ||
         text.contains(QChar(0));
}

std::string FileNameOf(std::string_view path) {
  const auto cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

}  // namespace plakor::ui

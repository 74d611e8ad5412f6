#include "TSupervisorPassword.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <crypt.h>

bool TSupervisorPassword::Matches(const QByteArray& hash, QString& typed) {
  QByteArray phrase = typed.toUtf8();
  // In place: the text's buffer is not shared once the field has let go of it.
  typed.fill(QChar(0));
  typed.clear();
  // Large (some 32 KiB), and holds what is derived from the password: on the heap, cleared.
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const char* result = crypt_rn(phrase.constData(), hash.constData(), data.get(), int(sizeof(crypt_data)));
  bool same = false;
  if (result && result[0] != '*') {
    const std::size_t length = std::strlen(result);
    const std::size_t expected = std::size_t(hash.size());
    // Every byte is looked at, whatever differs first.
    unsigned char difference = length == expected ? 0 : 1;
    for (std::size_t i = 0; i < expected; ++i)
      difference |= static_cast<unsigned char>(hash[qsizetype(i)]) ^ static_cast<unsigned char>(i < length ? result[i] : 0);
    same = difference == 0;
  }
  // Through volatile pointers, so that the compiler keeps the writes to memory about to go.
  volatile char* clear = reinterpret_cast<volatile char*>(data.get());
  for (std::size_t i = 0; i < sizeof(crypt_data); ++i) clear[i] = 0;
  volatile char* clearPhrase = phrase.data();
  for (qsizetype i = 0; i < phrase.size(); ++i) clearPhrase[i] = 0;
  return same;
}

int TSupervisorPassword::WaitSeconds(int wrongTries) {
  if (wrongTries <= 0) return 0;
  // 1, 2, 4 … without overflowing for a long run of tries.
  if (wrongTries > 7) return kLongestWaitSeconds;
  return std::min(kLongestWaitSeconds, kFirstWaitSeconds << (wrongTries - 1));
}

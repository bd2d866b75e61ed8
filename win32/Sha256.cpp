#include "win32/Sha256.h"

#include <bcrypt.h>

#include <string>

#include "win32/SystemLibrary.h"

namespace win {

namespace {

using OpenProvider = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE*, LPCWSTR, LPCWSTR, ULONG);
using CloseProvider = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, ULONG);
using CreateHash = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, BCRYPT_HASH_HANDLE*, PUCHAR, ULONG, PUCHAR, ULONG, ULONG);
using HashData = NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
using FinishHash = NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
using DestroyHash = NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE);

struct Bcrypt {
  OpenProvider open = SystemFunction<OpenProvider>(L"bcrypt.dll", "BCryptOpenAlgorithmProvider");
  CloseProvider close = SystemFunction<CloseProvider>(L"bcrypt.dll", "BCryptCloseAlgorithmProvider");
  CreateHash create = SystemFunction<CreateHash>(L"bcrypt.dll", "BCryptCreateHash");
  HashData data = SystemFunction<HashData>(L"bcrypt.dll", "BCryptHashData");
  FinishHash finish = SystemFunction<FinishHash>(L"bcrypt.dll", "BCryptFinishHash");
  DestroyHash destroy = SystemFunction<DestroyHash>(L"bcrypt.dll", "BCryptDestroyHash");
  bool Complete() const { return open && close && create && data && finish && destroy; }
};

const Bcrypt& Functions() {
  static const Bcrypt functions;
  return functions;
}

// One hash under way; the provider and the hash object are let go on every way out.
class Hasher {
 public:
  Hasher() {
    const Bcrypt& b = Functions();
    if (!b.Complete() || b.open(&provider_, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) {
      provider_ = nullptr;
      return;
    }
    if (b.create(provider_, &hash_, nullptr, 0, nullptr, 0, 0) < 0) hash_ = nullptr;
  }
  ~Hasher() {
    if (hash_) Functions().destroy(hash_);
    if (provider_) Functions().close(provider_, 0);
  }
  Hasher(const Hasher&) = delete;
  Hasher& operator=(const Hasher&) = delete;

  bool Ready() const { return hash_ != nullptr; }
  bool Add(const void* data, ULONG size) {
    return Functions().data(hash_, static_cast<PUCHAR>(const_cast<void*>(data)), size, 0) >= 0;
  }
  std::optional<Sha256Digest> Finish() {
    Sha256Digest digest;
    if (Functions().finish(hash_, digest.data(), static_cast<ULONG>(digest.size()), 0) < 0) return std::nullopt;
    return digest;
  }

 private:
  BCRYPT_ALG_HANDLE provider_ = nullptr;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
};

constexpr size_t kChunk = 1 << 20;

}  // namespace

std::optional<Sha256Digest> Sha256(std::string_view bytes) {
  Hasher hasher;
  if (!hasher.Ready()) return std::nullopt;
  for (size_t at = 0; at < bytes.size(); at += kChunk) {
    const size_t size = bytes.size() - at < kChunk ? bytes.size() - at : kChunk;
    if (!hasher.Add(bytes.data() + at, static_cast<ULONG>(size))) return std::nullopt;
  }
  return hasher.Finish();
}

std::optional<Sha256Digest> Sha256OfFile(HANDLE file) {
  Hasher hasher;
  LARGE_INTEGER start{};
  if (!hasher.Ready() || !SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return std::nullopt;
  std::string buffer(kChunk, '\0');
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return std::nullopt;
    if (read == 0) break;
    if (!hasher.Add(buffer.data(), read)) return std::nullopt;
  }
  return hasher.Finish();
}

}  // namespace win

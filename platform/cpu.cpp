/*
 * Probes for and runs the CPUID instruction, counts processors, and reads or sets affinity.
 * Affinity moves between two forms: ProcessorSet, the growing bit vector callers hold, and
 * KernelCpuSet, the fixed-width mask the system calls take. Both queries hand their system call to
 * query_affinity, which retries with wider masks and converts the answer; set_thread_processors
 * converts the other way. Off x86 the CPUID functions give fixed answers, false and all zeros.
 */
#include "platform/cpu.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define ZVX_HAS_CPUID 1
#endif

namespace zvx::os {

bool cpuid_available() {
#if defined(__x86_64__)
  std::uint64_t before, after;
  // The stack pointer steps past the red zone, which the compiler may be
  // using, before anything is pushed.
  asm volatile(
      "sub $128, %%rsp\n\t"
      "pushfq\n\t"
      "pop %0\n\t"
      "mov %0, %1\n\t"
      "xor $0x200000, %1\n\t"
      "push %1\n\t"
      "popfq\n\t"
      "pushfq\n\t"
      "pop %1\n\t"
      "push %0\n\t"
      "popfq\n\t"
      "add $128, %%rsp"
      : "=&r"(before), "=&r"(after)
      :
      : "cc", "memory");
  // The XOR leaves bit 21 set only when the flipped value was kept; the mask 0x200000 (1 << 21)
  // drops differences in other flags.
  return ((before ^ after) & 0x200000) != 0;
#elif defined(__i386__)
  std::uint32_t before, after;
  // No stack adjustment here: the 32-bit ABI has no red zone for a push to overwrite.
  asm volatile(
      "pushfl\n\t"
      "pop %0\n\t"
      "mov %0, %1\n\t"
      "xor $0x200000, %1\n\t"
      "push %1\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "pop %1\n\t"
      "push %0\n\t"
      "popfl"
      : "=&r"(before), "=&r"(after)
      :
      : "cc", "memory");
  return ((before ^ after) & 0x200000) != 0;
#else
  return false;
#endif
}

CpuIdLeaf cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
  CpuIdLeaf result;
#ifdef ZVX_HAS_CPUID
  __cpuid_count(leaf, subleaf, result.eax, result.ebx, result.ecx, result.edx);
#else
  (void)leaf;
  (void)subleaf;
#endif
  return result;
}

std::uint32_t processor_count() {
  const long count = sysconf(_SC_NPROCESSORS_CONF);
  // sysconf gives -1 when it fails, which a bare cast would turn into 4294967295 processors.
  return count > 0 ? static_cast<std::uint32_t>(count) : 0;
}

void ProcessorSet::add(std::uint32_t processor) {
  const std::size_t word = processor / 64;
  // Processor 130 is bit 2 of word 2, so an empty set grows to three words and its width becomes
  // 192.
  if (word >= words_.size()) words_.resize(word + 1, 0);
  words_[word] |= std::uint64_t{1} << (processor % 64);
}

bool ProcessorSet::contains(std::uint32_t processor) const {
  const std::size_t word = processor / 64;
  return word < words_.size() && (words_[word] >> (processor % 64) & 1) != 0;
}

namespace {

// A kernel CPU set of a given width, freed with its owner.
class KernelCpuSet {
 public:
  // A failed allocation leaves set_ null, so valid() must be checked before the mask is used.
  explicit KernelCpuSet(std::size_t cpus) : cpus_(cpus), size_(CPU_ALLOC_SIZE(cpus)), set_(CPU_ALLOC(cpus)) {
    if (set_) CPU_ZERO_S(size_, set_);
  }
  ~KernelCpuSet() {
    if (set_) CPU_FREE(set_);
  }
  KernelCpuSet(const KernelCpuSet&) = delete;
  KernelCpuSet& operator=(const KernelCpuSet&) = delete;

  bool valid() const { return set_ != nullptr; }
  std::size_t size() const { return size_; }
  cpu_set_t* get() { return set_; }
  ProcessorSet processors() const {
    ProcessorSet result;
    for (std::size_t cpu = 0; cpu < cpus_; ++cpu)
      if (CPU_ISSET_S(cpu, size_, set_)) result.add(static_cast<std::uint32_t>(cpu));
    return result;
  }

 private:
  std::size_t cpus_;
  std::size_t size_;
  cpu_set_t* set_;
};

// Reads an affinity mask through `get` (which returns 0 or an errno value),
// widening the buffer until it holds every processor the kernel knows.
template <typename Get>
APIRET query_affinity(ProcessorSet& set, Get get) {
  const std::size_t most = std::size_t{1} << 22;
  for (std::size_t cpus = std::max<std::size_t>(1024, processor_count()); ; cpus *= 2) {
    KernelCpuSet mask(cpus);
    if (!mask.valid()) return ERROR_NOT_ENOUGH_MEMORY;
    const int error = get(mask.size(), mask.get());
    if (error == 0) {
      set = mask.processors();
      return NO_ERROR;
    }
    // EINVAL means the mask is narrower than the kernel's own, so the width doubles, from 1024 say
    // to 2048, until it reaches 1 << 22; any other error ends the search at once.
    if (error != EINVAL || cpus >= most) return from_errno(error);
  }
}

}  // namespace

APIRET query_process_processors(ProcessorSet& set) {
  return query_affinity(set, [](std::size_t size, cpu_set_t* mask) {
    // This call reports through errno, while the pthread one below returns the error number
    // itself. The process id selects the main thread's mask.
    return sched_getaffinity(getpid(), size, mask) == 0 ? 0 : errno;
  });
}

APIRET query_thread_processors(ProcessorSet& set) {
  return query_affinity(set, [](std::size_t size, cpu_set_t* mask) {
    return pthread_getaffinity_np(pthread_self(), size, mask);
  });
}

APIRET set_thread_processors(const ProcessorSet& set) {
  // An empty set has width 0 but still gets a one-processor mask with no bit set, which the kernel
  // refuses with EINVAL.
  const std::uint32_t width = std::max<std::uint32_t>(set.width(), 1);
  KernelCpuSet mask(width);
  if (!mask.valid()) return ERROR_NOT_ENOUGH_MEMORY;
  for (std::uint32_t cpu = 0; cpu < width; ++cpu)
    if (set.contains(cpu)) CPU_SET_S(cpu, mask.size(), mask.get());
  const int error = pthread_setaffinity_np(pthread_self(), mask.size(), mask.get());
  return error == 0 ? NO_ERROR : from_errno(error);
}

}  // namespace zvx::os

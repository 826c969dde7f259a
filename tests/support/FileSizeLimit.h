#pragma once

#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

namespace TestSupport {

// Lowers the process's file size limit for its lifetime, the way a full disk
// stops a write part way: a write beyond the limit fails with EFBIG (SIGXFSZ
// is ignored meanwhile, else it would end the process). Unlike permissions,
// this holds for root too, as CI runs. Keep the scope to the one write under
// test: every file of the process is limited.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        m_valid = getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = rlim_t(bytes);
        m_valid = m_valid && setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }

    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isValid() const { return m_valid; }

private:
    rlimit m_saved {};
    void (*m_savedHandler)(int) = SIG_DFL;
    bool m_valid = false;
};

} // namespace TestSupport

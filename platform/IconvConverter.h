#pragma once
// One iconv conversion descriptor, owned: opened for one pair of character sets and closed with
// the object. A converter keeps shift state, so each thread uses one of its own.

#include <iconv.h>

#include <cstddef>

class CIconvConverter {
public:
    // Opens the conversion from fromCode to toCode (iconv names); IsOpen tells whether iconv
    // knows the pair.
    CIconvConverter(const char* toCode, const char* fromCode) noexcept;
    ~CIconvConverter();
    CIconvConverter(const CIconvConverter&) = delete;
    CIconvConverter& operator=(const CIconvConverter&) = delete;

    bool IsOpen() const noexcept { return m_bOpen; }

    // One iconv call on the open converter: converts from *in as far as the input and the room
    // at *out go, moving both on. False on a stop before the input's end; errno tells why
    // (E2BIG: out is full, EILSEQ: an invalid sequence, EINVAL: a sequence cut off).
    bool Convert(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft) noexcept {
        return iconv(m_cd, in, inLeft, out, outLeft) != static_cast<std::size_t>(-1);
    }
    // Back to the initial shift state, dropping what the state held.
    void Reset() noexcept { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }
    // Back to the initial shift state, writing the sequence that returns there (if any) to out.
    void Finish(char** out, std::size_t* outLeft) noexcept {
        iconv(m_cd, nullptr, nullptr, out, outLeft);
    }

    // True when iconv can convert from fromCode to toCode.
    static bool Knows(const char* toCode, const char* fromCode) noexcept;

private:
    iconv_t m_cd;
    bool m_bOpen;
};

// libFuzzer target for the NF-e reader: any bytes in, a result or a refusal
// out, never a crash, a leak or a hang. Built and run by scripts/fuzz-nfe.

#include "fiscal/LeitorNFe.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    const QByteArray xml = QByteArray::fromRawData(reinterpret_cast<const char *>(dados), qsizetype(tamanho));
    const vestra::fiscal::LeituraNFe l = vestra::fiscal::lerNFe(xml);
    if (l.nfe) {
        // Touch what the import reads.
        volatile qsizetype n = l.nfe->chave().size() + l.nfe->numero().size() + l.nfe->emitente.documento().size();
        for (const auto &d : l.nfe->det)
            n = n + d.detExport.size() + d.cProd.size();
        (void)n;
    }
    return 0;
}

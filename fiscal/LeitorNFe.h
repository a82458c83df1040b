#pragma once

// Reader of NF-e XML files (layout 4.00): a bare NFe root or the nfeProc
// wrapper that carries the authorisation, signed or not. It exposes the
// elements the imports use; every other group (taxes, payment, the
// signature, the groups of newer layouts) is skipped, never refused.
//
// Files come from customers: they are parsed with no network access, no
// external entity and no DTD, and refused above a size limit.

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

namespace vestra::fiscal {

inline constexpr qsizetype kTamanhoMaximoNFe = 16 * 1024 * 1024;

struct EnderecoNFe {
    QString xLgr, nro, xCpl, xBairro, CEP, xMun, UF, cPais, fone;
};

// emit or dest.
struct ParteNFe {
    QString CNPJ, CPF, idEstrangeiro;
    QString xNome, xFant;
    EnderecoNFe endereco;
    // The CNPJ, else the CPF.
    QString documento() const { return CNPJ.isEmpty() ? CPF : CNPJ; }
};

// One detExport: the drawback act, and in exportInd the invoice of the goods
// exported through a trading company.
struct DetExportNFe {
    QString nDraw;
    QString nRE;
    QString chNFe;
    std::optional<double> qExport;
};

struct DetNFe {
    int nItem = 0;
    QString cProd, xProd, NCM, CFOP, uCom, uTrib;
    double qCom = 0, vUnCom = 0, qTrib = 0, vProd = 0;
    double vFrete = 0, vSeg = 0, vDesc = 0, vOutro = 0;
    QVector<DetExportNFe> detExport;
    QString infAdProd;
};

// total/ICMSTot.
struct TotalNFe {
    double vProd = 0, vFrete = 0, vSeg = 0, vDesc = 0, vOutro = 0;
    double vNF = 0; // the invoice total
};

struct VolumeNFe {
    std::optional<double> pesoL, pesoB;
};

struct NFe {
    QString Id; // "NFe" followed by the 44-digit access key
    // ide: tpNF "0" entry, "1" exit; tpAmb "1" production, "2" test
    // environment (no fiscal value); empty when absent.
    QString tpNF, tpAmb;
    ParteNFe emitente, destinatario; // emit, dest
    QVector<DetNFe> det;
    TotalNFe total;
    QVector<VolumeNFe> vol;

    // The access key: Id without its first three characters.
    QString chave() const { return Id.mid(3); }
    // Characters 29 to 37 of Id: the invoice number.
    QString numero() const { return Id.mid(28, 9); }
};

struct LeituraNFe {
    std::optional<NFe> nfe;
    QString erro; // why the text is not an NF-e this reader can use
};

LeituraNFe lerNFe(const QByteArray &xml);
// The file's fault is reported with the file's name.
LeituraNFe lerArquivoNFe(const QString &caminho);

} // namespace vestra::fiscal

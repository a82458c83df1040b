// The NF-e reader on real invoices and on small hand-made ones: every
// element the DU-E import uses, the two document forms, the groups of newer
// layouts skipped, and what it refuses.

#include "fiscal/LeitorNFe.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vestra::fiscal;

namespace {

// NFE_TESTS_DATA is a string-literal macro joined with "/" at compile time.
QString arquivo(const char *nome) { return QStringLiteral(NFE_TESTS_DATA "/") + QString::fromLatin1(nome); }

// EXPECT rather than ASSERT: a missing file records the failure and returns empty bytes, and the
// test goes on.
QByteArray conteudo(const char *nome)
{
    QFile f(arquivo(nome));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
    return f.readAll();
}

// A failed read records the file and the reason, then returns an empty NFe so later checks fail on
// values.
NFe ler(const char *nome)
{
    const LeituraNFe l = lerArquivoNFe(arquivo(nome));
    EXPECT_TRUE(l.nfe.has_value()) << nome << ": " << l.erro.toStdString();
    return l.nfe.value_or(NFe{});
}

// Everything the reader exposes, as one text, to compare two reads.
QString resumo(const NFe &n)
{
    QStringList t{n.Id};
    for (const ParteNFe *p : {&n.emitente, &n.destinatario}) {
        const EnderecoNFe &e = p->endereco;
        t << p->CNPJ << p->CPF << p->idEstrangeiro << p->xNome << p->xFant << e.xLgr << e.nro << e.xCpl << e.xBairro
          << e.CEP << e.xMun << e.UF << e.cPais << e.fone;
    }
    for (const DetNFe &d : n.det) {
        t << QString::number(d.nItem) << d.cProd << d.xProd << d.NCM << d.CFOP << d.uCom << d.uTrib << d.infAdProd;
        for (double v : {d.qCom, d.vUnCom, d.qTrib, d.vProd, d.vFrete, d.vSeg, d.vDesc, d.vOutro})
            t << QString::number(v, 'g', 15);
        for (const DetExportNFe &x : d.detExport)
            t << x.nDraw << x.nRE << x.chNFe << QString::number(x.qExport.value_or(-1));
    }
    for (double v : {n.total.vProd, n.total.vFrete, n.total.vSeg, n.total.vDesc, n.total.vOutro, n.total.vNF})
        t << QString::number(v, 'g', 15);
    for (const VolumeNFe &v : n.vol)
        t << QString::number(v.pesoL.value_or(-1));
    return t.join(u'|');
}

} // namespace

TEST(LeitorNFe, ExportInvoiceWithItsWrapperAndVolumes)
{
    // The file name carries the key. numero() takes Id characters 29 to 37, which are key
    // characters 26 to 34: after 42, 2205, the 14-digit CNPJ, 55 and 003 comes 000029248.
    const NFe n = ler("42220575277525000178550030000292481295366801-procNFe.xml");
    EXPECT_EQ(n.chave(), "42220575277525000178550030000292481295366801");
    EXPECT_EQ(n.numero(), "000029248");
    const ParteNFe &e = n.emitente;
    EXPECT_EQ(e.documento(), "75277525000178");
    EXPECT_EQ(e.xNome, "FORNOS LTDA");
    EXPECT_EQ(e.xFant, "FORNOS LTDA");
    EXPECT_EQ(QStringList({e.endereco.xLgr, e.endereco.nro, e.endereco.xBairro, e.endereco.CEP, e.endereco.xMun,
                           e.endereco.UF, e.endereco.fone}),
              QStringList({"Rua Bahia", "3465", "Salto", "89031002", "Blumenau", "SC", "554733270000"}));
    const ParteNFe &d = n.destinatario;
    // A foreign buyer has neither CNPJ nor CPF, so documento() is empty and idEstrangeiro carries
    // its identifier.
    EXPECT_TRUE(d.documento().isEmpty());
    EXPECT_EQ(d.idEstrangeiro, "371780142");
    EXPECT_EQ(d.xNome, "Jung Usa Corporation");
    EXPECT_EQ(d.endereco.xCpl, "806 VERONA STREET, SUITE 1 - 34741");
    EXPECT_EQ(d.endereco.cPais, "2496");
    ASSERT_EQ(n.det.size(), 2);
    const DetNFe &i1 = n.det[0];
    EXPECT_EQ(i1.nItem, 1);
    EXPECT_EQ(i1.cProd, "TB2001210");
    EXPECT_EQ(i1.NCM, "85141900");
    EXPECT_EQ(i1.CFOP, "7101");
    EXPECT_EQ(i1.uCom, "UN");
    EXPECT_DOUBLE_EQ(i1.vUnCom, 23942.1312);
    EXPECT_DOUBLE_EQ(i1.vFrete, 7597.02);
    EXPECT_EQ(n.det[1].nItem, 2);
    EXPECT_DOUBLE_EQ(n.total.vProd, 56640.02);
    EXPECT_DOUBLE_EQ(n.total.vFrete, 7597.02);
    ASSERT_EQ(n.vol.size(), 1);
    EXPECT_DOUBLE_EQ(n.vol[0].pesoL.value_or(0), 990);
}

TEST(LeitorNFe, SignedThreeItemInvoiceAndTheTwoFormsOfOneInvoice)
{
    const NFe n = ler("26180875335849000115550010000016871192213331-nfe.xml");
    EXPECT_EQ(n.emitente.xFant, QStringLiteral("Teste Produtos Médicos Ltda - ME"));
    EXPECT_EQ(n.destinatario.CNPJ, "37148260000119");
    ASSERT_EQ(n.det.size(), 3);
    EXPECT_EQ(n.det[2].cProd, "880200");
    EXPECT_DOUBLE_EQ(n.det[2].qCom, 4);
    EXPECT_DOUBLE_EQ(n.det[2].vUnCom, 200);
    EXPECT_DOUBLE_EQ(n.total.vProd, 5780);
    EXPECT_DOUBLE_EQ(n.total.vNF, 5780);

    // A bare NFe and the same invoice inside nfeProc read alike; neither has
    // a volume.
    const NFe bare = ler("nfe_layout4.xml");
    // The bare and the wrapped forms of one invoice must give the same summary, field for field.
    EXPECT_EQ(resumo(bare), resumo(ler("nfe_layout4_com_prot.xml")));
    EXPECT_TRUE(bare.vol.isEmpty());
    // A "0" complement is kept as text, not emptied.
    EXPECT_EQ(bare.emitente.endereco.xCpl, "0");
    EXPECT_DOUBLE_EQ(bare.det[0].qTrib, 10);
}

TEST(LeitorNFe, GroupsOfNewerLayoutsAreSkipped)
{
    // IBSCBS, IS (which has its own uTrib and qTrib) and gCompraGov.
    const NFe n = ler("nfe_reforma_tributaria.xml");
    ASSERT_EQ(n.det.size(), 1);
    const DetNFe &d = n.det[0];
    // The IS group has its own uTrib and qTrib, but only direct children of prod are read, so
    // these values come from prod.
    EXPECT_EQ(d.uTrib, "UN1");
    EXPECT_DOUBLE_EQ(d.qTrib, 6);
    EXPECT_DOUBLE_EQ(d.vDesc, 1.40);
    EXPECT_TRUE(d.infAdProd.startsWith("Venda com ICMS-ST"));
    // Absent cPais gives an empty string, not a fault.
    EXPECT_TRUE(n.emitente.endereco.cPais.isEmpty());
    EXPECT_DOUBLE_EQ(n.total.vOutro, 50);
    EXPECT_DOUBLE_EQ(n.total.vSeg, 20);
    // value(0) gives a default volume when there is none, so a missing vol fails the comparison
    // instead of indexing out of range.
    EXPECT_DOUBLE_EQ(n.vol.value(0).pesoL.value_or(0), 30983);
}

TEST(LeitorNFe, ExportGroupsAndIssuers)
{
    const NFe db = ler("nfe_drawback.xml");
    ASSERT_EQ(db.det[0].detExport.size(), 1);
    EXPECT_EQ(db.det[0].detExport[0].nDraw, "20210012345");
    EXPECT_TRUE(db.det[0].detExport[0].chNFe.isEmpty());
    // A transp without vol gives no volumes.
    EXPECT_TRUE(db.vol.isEmpty()); // transp without vol

    const NFe ind = ler("nfe_exportind.xml");
    const DetExportNFe &x = ind.det[0].detExport.value(0);
    EXPECT_EQ(x.nDraw, "20220000001");
    EXPECT_EQ(x.nRE, "123456789012");
    EXPECT_EQ(x.chNFe, "35210811111111000111550010000000011000000011");
    EXPECT_DOUBLE_EQ(x.qExport.value_or(0), 6000);
    // Two detExport groups in one item are both kept, in order.
    ASSERT_EQ(ind.det[1].detExport.size(), 2);
    EXPECT_EQ(ind.det[1].detExport[1].chNFe, "35210833333333000133550010000000031000000033");
    EXPECT_EQ(ind.det[1].infAdProd, "LOTE 7");

    // An issuer with a CPF and no CNPJ: documento() falls back to the CPF.
    const NFe cpf = ler("nfe_cpf.xml");
    EXPECT_TRUE(cpf.emitente.CNPJ.isEmpty());
    EXPECT_EQ(cpf.emitente.documento(), "12345678909");
    EXPECT_EQ(cpf.destinatario.endereco.cPais, "0639");
}

TEST(LeitorNFe, RefusesWhatIsNotAnInvoiceItCanUse)
{
    // Through the file function, the message starts with the file name and keeps lerNFe's reason.
    const LeituraNFe malformada = lerArquivoNFe(arquivo("nfe_malformada.xml"));
    EXPECT_FALSE(malformada.nfe);
    EXPECT_TRUE(malformada.erro.contains("nfe_malformada.xml")) << malformada.erro.toStdString();
    EXPECT_TRUE(malformada.erro.contains("XML válido")) << malformada.erro.toStdString();

    const QByteArray valida = conteudo("nfe_drawback.xml");
    // Each case copies the valid invoice and changes one thing, so its refusal comes from that
    // change alone.
    auto trocar = [&](const char *de, const char *para) { return QByteArray(valida).replace(de, para); };
    const struct {
        const char *caso;
        QByteArray xml;
        const char *motivo;
    } casos[] = {
        {"external entity", trocar("<NFe xmlns", "<!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<NFe xmlns")
                                .replace("<xNome>BUYER INC", "<xNome>&x;"),
         "DTD"},
        {"other namespace", trocar("http://www.portalfiscal.inf.br/nfe", "urn:outra"), "não é uma NF-e"},
        {"no namespace", trocar(" xmlns=\"http://www.portalfiscal.inf.br/nfe\"", ""), "não é uma NF-e"},
        {"no key", trocar("Id=\"NFe", "Chave=\"NFe"), "Id"},
        {"short key", trocar("1000001234\"", "100000123\""), "Id"},
        {"comma decimal", trocar("<qCom>10.0000", "<qCom>10,0000"), "qCom"},
        {"exponent", trocar("<vUnCom>50.0000000000", "<vUnCom>5e1"), "vUnCom"},
        {"no item number", trocar("<det nItem=\"1\">", "<det>"), "nItem"},
        {"no items", QByteArray(valida).replace(valida.indexOf("<det "), valida.indexOf("<total>") - valida.indexOf("<det "), ""),
         "itens"},
        {"empty", QByteArray("  \n"), "vazio"},
        {"too large", QByteArray(kTamanhoMaximoNFe + 1, ' '), "limite"},
    };
    // Each case must give no invoice and a message holding its expected word: the DOCTYPE is
    // refused as a DTD before the entity matters, a short key is 46 long, the empty text is caught
    // before parsing, and the oversized one by the size check.
    for (const auto &c : casos) {
        const LeituraNFe l = lerNFe(c.xml);
        EXPECT_FALSE(l.nfe) << c.caso;
        EXPECT_TRUE(l.erro.contains(QString::fromUtf8(c.motivo))) << c.caso << ": " << l.erro.toStdString();
    }
    // The untouched invoice still reads, so the refusals above are caused by the edits.
    EXPECT_TRUE(lerNFe(valida).nfe);
}

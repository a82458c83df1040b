#pragma once

// The rules of the DE window, without widgets: finding the process, the DEs
// (search, a new DE from the process's RE covers, deletion), the operation
// and detail that enable the cover's groups, the look-ups, the invoices with
// their key check and imports, the other documents, the volumes and their
// total weight, the RE numbers and their ranges, the standard texts and the
// proceedings. The window binds its fields to the views of VisoesDe and
// calls these; questions go through the prompts, searches through the
// Pesquisador the window gives.

#include "app/core/Pesquisa.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace vestra {

class TDM;
class Prompts;
namespace db {
class CachedView;
}

namespace de {

struct VisoesDe;

// What the cover's operation and detail enable.
struct EstadoOperacao {
    bool posteriori = false;      // the a-posteriori list and its button
    bool antecipado = false;      // the early-shipment list and its button
    bool detalhamento = false;    // " DETALHAMENTO "
    bool unidades = false;        // the units group
    bool sitEspeciais = false;    // the special-situation list and its button
    bool estabelecimento = false; // the exporter's-establishment group
    bool operator==(const EstadoOperacao &) const = default;
};
EstadoOperacao estadoOperacao(const QVariant &operacao, const QVariant &detalhe);

// A standard text put into a field of `tamanho` characters: the new text
// alone (substituir, or an empty field) or after the old one without a
// separator; nullopt when the result would not fit.
std::optional<QString> juntarTexto(const QString &atual, const QString &novo, bool substituir, int tamanho);

// `valor` inserted into `texto` at the caret `posicao` (clamped to the text).
QString inserirNoCursor(const QString &texto, int posicao, const QString &valor);

// "Há n DDE\s cadastradas."
QString textoDdesCadastradas(int n);

// The keys of an NF-e key CSV: each line's digits; lines without digits
// (a heading, a blank line) give none.
QStringList chavesCsv(const QByteArray &conteudo);

class ControladorDe : public QObject {
    Q_OBJECT
public:
    // The invoice entry fields, as typed.
    struct EntradaNota {
        bool eletronica = true; // "NF-E" ticked, else "NF"
        QString chave, cnpj, ano, serie, numero, faixaInicio, faixaFim;
    };
    struct EntradaVolume {
        QString especie, descricao, quantidade, peso, marca;
    };
    struct EntradaProcesso {
        int tipo = -1; // 0 "Judicial", 1 "Administrativo", -1 neither ticked
        QString numero, descricao;
    };
    enum class AlvoTexto { Dispensa, InfoCompl };
    // The follow-up's bill of lading (BL_NUMERO) or booking (RESERVA) of the
    // loaded process; empty when there is none.
    using Acompanhamento = std::function<QString(const QString &coluna)>;

    ControladorDe(TDM &dm, Prompts &prompts, Pesquisador pesquisar, QObject *parent = nullptr);
    // Leaves the process view unfiltered and open, the DE filter off.
    ~ControladorDe() override;

    VisoesDe &visoes() const;
    db::CachedView &dde() const;
    db::CachedView &notas() const;
    db::CachedView &volumes() const;
    db::CachedView &res() const;
    db::CachedView &outrosDocs() const;
    db::CachedView &info() const;
    db::CachedView &processos() const;
    void definirAcompanhamento(Acompanhamento a) { m_acompanhamento = std::move(a); }

    // ---------------------------------------------------------- the process
    QString expandirReferencia(const QString &digitado) const;
    bool carregar(const QString &referencia);
    bool pesquisarProcesso();
    bool descarregar();
    bool carregado() const;
    QString textoStatus() const;
    bool editando() const; // the DE row is being edited or inserted

    // ------------------------------------------------------------- the DEs
    bool pesquisarDe();
    void inserirDe();
    bool excluirDe();

    // ------------------------------------------------ operation and detail
    EstadoOperacao estado() const;
    // A choice in " OPERAÇÃO " (1, 4, 2, 3): the detail is cleared in edit
    // for any but "Normal".
    void operacaoEscolhida(int operacao);
    void detalheEscolhido(int detalhe);

    // ----------------------------------------------------------- look-ups
    bool buscarExportador();
    bool buscarUnidade(const QString &coluna); // UL_DESPACHO or UL_EMBARQUE
    bool buscarVia();
    bool buscarTexto(AlvoTexto alvo);

    // ----------------------------------------------------------- invoices
    // True when the row was posted (the window clears its fields).
    bool salvarNota(const EntradaNota &e);
    std::optional<EntradaNota> alterarNota();
    void excluirNota();
    bool excluirTodasNotas();
    bool podeImportarCsv() const;
    int importarCsvNotas(); // the rows added
    std::optional<QString> importarXmlNota(); // the access key read

    // ---------------------------------------------------- other documents
    std::optional<QString> buscarTipoDocumento();
    bool salvarOutroDoc(const QString &tipo, const QString &identificador);
    std::optional<QPair<QString, QString>> alterarOutroDoc();
    void excluirOutroDoc();

    // ------------------------------------------------------------ volumes
    QString descricaoEspecie(const QString &codigo) const;
    std::optional<QString> buscarEspecie();
    bool salvarVolume(const EntradaVolume &e);
    std::optional<EntradaVolume> alterarVolume();
    void excluirVolume();
    // The bulk gross weight typed: whole kilograms only.
    bool pesoGranelDigitado(const QString &texto);

    // --------------------------------------------------------- RE numbers
    // The masked field "YY/NNNNNNN-FFF A LLL"; true when rows were stored.
    bool salvarRe(const QString &campo);
    std::optional<QString> alterarRe();
    void excluirRe();
    bool podeImportarRe() const;
    bool importarRe();

    // ------------------------------------------ complementary information
    // "BL" and "RV": the follow-up's value inserted at the caret; the new
    // text, nullopt when not in edit.
    std::optional<QString> inserirAcompanhamento(const QString &coluna, const QString &texto, int posicao);
    bool salvarProcesso(const EntradaProcesso &e);
    std::optional<EntradaProcesso> alterarProcesso();
    void excluirProcesso();

signals:
    void abasHabilitadas(bool habilitadas);
    void mostrarCapa();
    void focarReferencia();
    void focarExportador();
    void referenciaEscolhida(const QString &referencia);
    void statusAlterado();
    void operacaoAlterada();

private:
    bool aviso(const QString &texto);
    bool pergunta(const QString &texto);
    void garantirEdicao();
    db::CachedView &infoEmEdicao();
    void totalVolumes();
    int contarDdes() const;

    TDM &m_dm;
    Prompts &m_prompts;
    Pesquisador m_pesquisar;
    Acompanhamento m_acompanhamento;
    bool m_carregado = false;
};

} // namespace de
} // namespace vestra

/*
 * Holds the program's table catalog, a fixed list of table definitions plus the lookups that find
 * a table or a column by name. build() writes out the tables defined in this file. catalogo()
 * appends the lists returned by tabelasDue, tabelasRe, tabelasDe and tabelasProcessos to them once
 * and keeps the result in a function-local static. buscarTabela, tabela and existeColuna all read
 * that one vector, so every caller sees the same definitions, and the pointers and references they
 * return stay valid for the rest of the run. Names are matched by exact QString comparison, and
 * the first matching entry wins.
 */
#include "schema/Catalogo.h"

#include "schema/CatalogoDue.h"
#include "schema/CatalogoDe.h"
#include "schema/CatalogoProcessos.h"
#include "schema/CatalogoRe.h"
#include "schema/ColunasCatalogo.h"

#include "platform/db/Database.h"

namespace vestra::schema {

using db::FieldDef;
using db::FieldKind;
using db::FieldType;
using namespace Qt::StringLiterals;
using namespace colunas;

namespace {

// Returns the tables written directly in this file, in the order they are listed. catalogo()
// places them ahead of every other list, so this order also decides which entry a name lookup
// reaches first. Because the function sits in the anonymous namespace, only this file can call it.
// The shown code calls it solely from the static initializer in catalogo(), so the vector is built
// once per run and never rebuilt.
QVector<TabelaDef> build()
{
    // Each braced entry gives, in order, a table name, a second name (such as cdsProcesso), the
    // list of key column names, and the column entries. The key list can hold more than one name:
    // LOG_PRE and LOG_POS each list LOG plus their own counter. The key need not be called CODIGO:
    // CFOP uses its CFOP column and CONFIGURACOES uses NR_SERIE. Every Integer, Date, Double and
    // Memo column is given size 0, while Text and FixedText columns carry their width. Some text
    // columns take an extra mask string as their last argument.
    return {
    {u"PROCESSO"_s, u"cdsProcesso"_s, {u"COD_PROCESSO"_s}, {
        col("COD_PROCESSO", FieldType::Integer, 0, true),
        col("REFERENCIA", FieldType::Text, 20, true),
        col("REF_CLIENTE", FieldType::Text, 20, false),
        col("CLIENTE", FieldType::Integer, 0, false),
        col("CLIENTE_DESC", FieldType::Text, 50, false),
        lookup("CLIENTE_CNPJ", FieldType::Text, 20, "CLIENTE", "CLIENTES", "CODIGO", "CNPJ", u">aa\\.aaa\\.aaa\\/aaaa-99;0;_"_s),
        col("OPERACAO", FieldType::FixedText, 1, false),
        col("VIA_TRANSPORTE", FieldType::Integer, 0, false),
        col("DATA", FieldType::Date, 0, false),
        col("ALTERACAO", FieldType::Text, 14, false),
        col("SINDICATO", FieldType::Integer, 0, false),
        col("DESPACHANTE", FieldType::Integer, 0, false),
        lookup("DESPACHANTE_DESC", FieldType::Text, 150, "DESPACHANTE", "DESPACHANTE", "CODIGO", "NOME", u""_s),
        col("SDA_EMITIDO", FieldType::Text, 3, false),
        nested("sqlProcesso_Capa"),
        nested("sqlProcesso_DDE"),
        nested("sqlProcesso_FollowUp"),
        nested("sqlProcesso_Numerario"),
        nested("sqlProcesso_DUE"),
    }},
    {u"CLIENTES"_s, u"cdsClientes"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Integer, 0, true),
        col("REFERENCIA", FieldType::Text, 50, false),
        col("TIPO_IMP", FieldType::Text, 1, false),
        col("TIPO_EXP", FieldType::Text, 1, false),
        col("TIPO_FAB", FieldType::Text, 1, false),
        col("NOME_RES", FieldType::Text, 30, false),
        col("NOME", FieldType::Text, 60, false),
        col("CNPJ", FieldType::Text, 20, false, u">aa\\.aaa\\.aaa\\/aaaa-99;0;_"_s),
        col("CPF", FieldType::Text, 20, false),
        col("EXTERIOR", FieldType::Text, 50, false),
        col("ENDERECO", FieldType::Text, 100, false),
        col("NUMERO", FieldType::Text, 5, false),
        col("COMPLEMENTO", FieldType::Text, 30, false),
        col("BAIRRO", FieldType::Text, 30, false),
        col("CEP", FieldType::Text, 8, false, u"99999\\-999;0;_"_s),
        col("CIDADE", FieldType::Text, 50, false),
        col("UF", FieldType::Text, 2, false),
        col("COD_PAIS", FieldType::Text, 11, false),
        col("NOME_PAIS", FieldType::Text, 30, false),
        col("CONTATO", FieldType::Text, 30, false),
        col("TELEFONE", FieldType::Text, 11, false, u"(99)999999999;0;_"_s),
        col("TIPO_PESSOA", FieldType::FixedText, 1, false),
        col("TIPO_SERVICO", FieldType::Integer, 0, false),
        col("VENCTO_PROCURACAO", FieldType::Date, 0, false),
        col("INSCRICAO_MUNICIPAL_RG", FieldType::Text, 30, false),
        col("INSCRICAO_ESTADUAL", FieldType::Text, 30, false),
        col("COD_SISCEX", FieldType::Text, 6, false),
        col("SALDO", FieldType::Double, 0, false),
        col("COBRANCA_CEP", FieldType::Text, 8, false, u"99999\\-999;0;_"_s),
        col("COBRANCA_ENDERECO", FieldType::Text, 100, false),
        col("COBRANCA_NUMERO", FieldType::Text, 8, false),
        col("COBRANCA_COMPLEMENTO", FieldType::Text, 30, false),
        col("COBRANCA_BAIRRO", FieldType::Text, 30, false),
        col("COBRANCA_CIDADE", FieldType::Text, 50, false),
        col("COBRANCA_UF", FieldType::Text, 2, false),
        col("COBRANCA_O_MESMO", FieldType::FixedText, 1, false),
        col("ALTERACAO", FieldType::Text, 14, false),
        col("EMAIL", FieldType::Text, 150, false),
        col("SITE", FieldType::Text, 150, false),
    }},
    {u"EXPORTADOR"_s, u"cdsExportador"_s, {u"CODIGO_EXPORTADOR"_s}, {
        col("CODIGO_EXPORTADOR", FieldType::Integer, 0, true),
        col("NOME", FieldType::Text, 100, false),
        col("NOME_RESUMIDO", FieldType::Text, 50, false),
        col("TIPO_PESSOA", FieldType::Text, 1, false),
        col("CNPJ", FieldType::Text, 14, false, u">aa\\.aaa\\.aaa\\/aaaa-99;0;_"_s),
        col("CPF", FieldType::Text, 20, false),
        col("EXTERIOR", FieldType::Text, 50, false),
        col("ENDERECO", FieldType::Text, 255, false),
        col("BAIRRO", FieldType::Text, 50, false),
        col("CEP", FieldType::Text, 10, false, u"99999\\-999;0;_"_s),
        col("CIDADE", FieldType::Text, 50, false),
        col("UF", FieldType::FixedText, 2, false),
        col("ESTADO", FieldType::Text, 20, false),
        col("NOME_PAIS", FieldType::Text, 30, false),
        col("TIPO_TEL1", FieldType::Text, 10, false),
        col("DDD1", FieldType::Integer, 0, false),
        col("TELEFONE1", FieldType::Integer, 0, false),
        col("TIPO_TEL2", FieldType::Text, 10, false),
        col("DDD2", FieldType::Integer, 0, false),
        col("TELEFONE2", FieldType::Integer, 0, false),
        col("OBSERVACAO", FieldType::Text, 250, false),
        col("GERENTE", FieldType::Text, 100, false),
        col("NR_PROCESSO", FieldType::Text, 20, false),
        col("CODIGO", FieldType::Integer, 0, false),
        col("COD_PAIS", FieldType::Text, 11, false),
        col("CONTATO", FieldType::Text, 150, false),
        col("EMAIL", FieldType::Text, 150, false),
        col("SITE", FieldType::Text, 150, false),
        col("CLIENTE_ORIGEM", FieldType::Integer, 0, false),
    }},
    {u"IMPORTADOR"_s, u"cdsImportador"_s, {u"CODIGO_IMPORTADOR"_s}, {
        col("CODIGO_IMPORTADOR", FieldType::Integer, 0, true),
        col("NOME", FieldType::Text, 100, false),
        col("NOME_RESUMIDO", FieldType::Text, 50, false),
        col("TIPO_PESSOA", FieldType::Text, 1, false),
        col("CNPJ", FieldType::Text, 14, false, u">aa\\.aaa\\.aaa\\/aaaa-99;0;_"_s),
        col("CPF", FieldType::Text, 20, false),
        col("EXTERIOR", FieldType::Text, 50, false),
        col("ENDERECO", FieldType::Text, 255, false),
        col("BAIRRO", FieldType::Text, 50, false),
        col("CEP", FieldType::Text, 10, false, u"99999\\-999;0;_"_s),
        col("CIDADE", FieldType::Text, 50, false),
        col("UF", FieldType::FixedText, 2, false),
        col("ESTADO", FieldType::Text, 20, false),
        col("NOME_PAIS", FieldType::Text, 50, false),
        col("TIPO_TEL1", FieldType::Text, 10, false),
        col("DDD1", FieldType::Integer, 0, false),
        col("TELEFONE1", FieldType::Integer, 0, false),
        col("TIPO_TEL2", FieldType::Text, 10, false),
        col("DDD2", FieldType::Integer, 0, false),
        col("TELEFONE2", FieldType::Integer, 0, false),
        col("OBSERVACAO", FieldType::Text, 250, false),
        col("GERENTE", FieldType::Text, 100, false),
        col("CODIGO", FieldType::Integer, 0, false),
        col("COD_PAIS", FieldType::Text, 11, false),
        col("CONTATO", FieldType::Text, 150, false),
        col("EMAIL", FieldType::Text, 150, false),
        col("SITE", FieldType::Text, 150, false),
        col("CLIENTE_ORIGEM", FieldType::Integer, 0, false),
    }},
    {u"FABRICANTE"_s, u"cdsFabricante"_s, {u"CODIGO_FABRICANTE"_s}, {
        col("CODIGO_FABRICANTE", FieldType::Integer, 0, true),
        col("CODIGO", FieldType::Integer, 0, false),
        col("NOME", FieldType::Text, 100, false),
        col("NOME_RESUMIDO", FieldType::Text, 50, false),
        col("TIPO_PESSOA", FieldType::Text, 1, false),
        col("CNPJ", FieldType::Text, 14, false),
        col("CPF", FieldType::Text, 20, false),
        col("EXTERIOR", FieldType::Text, 50, false),
        col("ENDERECO", FieldType::Text, 255, false),
        col("BAIRRO", FieldType::Text, 50, false),
        col("CEP", FieldType::Text, 10, false),
        col("CIDADE", FieldType::Text, 50, false),
        col("UF", FieldType::FixedText, 2, false),
        col("ESTADO", FieldType::Text, 20, false),
        col("COD_PAIS", FieldType::Text, 11, false),
        col("NOME_PAIS", FieldType::Text, 30, false),
        col("TIPO_TEL1", FieldType::Text, 10, false),
        col("DDD1", FieldType::Integer, 0, false),
        col("TELEFONE1", FieldType::Integer, 0, false),
        col("TIPO_TEL2", FieldType::Text, 10, false),
        col("DDD2", FieldType::Integer, 0, false),
        col("TELEFONE2", FieldType::Integer, 0, false),
        col("OBSERVACAO", FieldType::Text, 250, false),
        col("CONTATO", FieldType::Text, 150, false),
        col("EMAIL", FieldType::Text, 150, false),
        col("SITE", FieldType::Text, 150, false),
        col("CLIENTE_ORIGEM", FieldType::Integer, 0, false),
    }},
    {u"DESPACHANTE"_s, u"cdsDespachante"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Integer, 0, true),
        col("CODIGO_SINDICATO", FieldType::Text, 10, false),
        col("NOME_RES", FieldType::Text, 30, false),
        col("NOME", FieldType::Text, 60, false),
        col("CPF", FieldType::Text, 20, false, u"999\\.999\\.999\\-99;1;_"_s),
        col("RG", FieldType::Text, 20, false, u"99\\.999\\.999\\-9;1;_"_s),
        col("REGISTRO_DESPACHANTE", FieldType::Text, 20, false),
        col("ENDERECO", FieldType::Text, 100, false),
        col("NUMERO", FieldType::Text, 5, false),
        col("COMPLEMENTO", FieldType::Text, 30, false),
        col("BAIRRO", FieldType::Text, 30, false),
        col("CIDADE", FieldType::Text, 50, false),
        col("UF", FieldType::Text, 2, false),
        col("CEP", FieldType::Text, 8, false, u"99999\\-999;0;_"_s),
        col("TELEFONE", FieldType::Text, 11, false, u"\\(99\\)99999\\-9999;0;_"_s),
        col("EMAIL", FieldType::Text, 250, false),
        col("SEQUENCIAL", FieldType::Integer, 0, false),
        col("ALTERACAO", FieldType::Text, 14, false),
    }},
    {u"CONFIGURACOES"_s, u"cdsConfiguracao"_s, {u"NR_SERIE"_s}, {
        col("NR_SERIE", FieldType::Integer, 0, true),
        col("DESPACHANTE", FieldType::Text, 250, false),
        col("IMAGE", FieldType::Memo, 0, false),
        col("LOTE_ID", FieldType::Integer, 0, false),
        col("PATH_XML_SAVE", FieldType::Memo, 0, false),
        col("PATH_XML_LER", FieldType::Memo, 0, false),
        col("PATH_SISCEX", FieldType::Memo, 0, false),
        col("SISCEX_CLIENTES", FieldType::FixedText, 1, false),
        col("PATH_XML_FIN_FAT", FieldType::Memo, 0, false),
        col("PATH_IWW", FieldType::Memo, 0, false),
        col("IWW_AUTOMATICO", FieldType::FixedText, 1, false),
        col("SISCEX_FUP_DIAS", FieldType::Integer, 0, false),
        col("SISCEX_FUP_SITUACAO", FieldType::Text, 50, false),
        col("PROCESSO_SEQUENCIA", FieldType::Text, 4, false),
        col("PROCESSO_MASCARA", FieldType::Text, 50, false),
    }},
    {u"CONFIGURACOES_CERTIFICADO"_s, u"cdsConfiguracoesCertificado"_s, {u"COD_CONFIGURACOES_CERT"_s}, {
        col("COD_CONFIGURACOES_CERT", FieldType::Integer, 0, true),
        col("NOME", FieldType::Text, 150, false),
        col("ARQUIVO", FieldType::Text, 150, false),
    }},
    {u"USUARIOS"_s, u"cdsUsuario"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Integer, 0, true),
        col("USUARIO", FieldType::Text, 50, false),
        col("SENHA", FieldType::Text, 200, false),
        col("ACESSO_TAB_CLIENTE", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_EXPORTADOR", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_IMPORTADOR", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_FABRICANTE", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_PRODUTOS", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_ENQUADRAMENTO", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_INCOTERMS", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_INST_NEGOCIACAO", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_MODALIDADE_TRANS", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_MOEDA", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_NCM", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_NALADI", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_UNID_ESTATISTICA", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_UNID_RFB", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_TEXTOS", FieldType::FixedText, 1, false),
        col("ACESSO_MOV_PROCESSOS", FieldType::FixedText, 1, false),
        col("ACESSO_MOV_RE", FieldType::FixedText, 1, false),
        col("ACESSO_MOV_IMP_SISCEX", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_VEICULO", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_VIA_TRANSPORTE", FieldType::FixedText, 1, false),
        col("ACESSO_FER_CONFIGURACAO", FieldType::FixedText, 1, false),
        col("ACESSO_FER_USUARIO", FieldType::FixedText, 1, false),
        col("ACESSO_MOV_DDE", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_DESPESAS", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_DESPACHANTE", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_SINDICATO", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_ESPECIE", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_ESTADO", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_DOC_INSTRUTIVO", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_PAISES", FieldType::FixedText, 1, false),
        col("ACESSO_TAB_SITUACAO_ESPECIAIS", FieldType::FixedText, 1, false),
        col("ACESSO_MOV_FOLLOWUP", FieldType::FixedText, 1, false),
        col("ACESSO_REL_CAPA", FieldType::FixedText, 1, false),
        col("ACESSO_REL_SDA", FieldType::FixedText, 1, false),
        col("ACESSO_REL_NUMERARIO", FieldType::FixedText, 1, false),
        col("ACESSO_REL_RE", FieldType::FixedText, 1, false),
        col("ACESSO_REL_DE", FieldType::FixedText, 1, false),
    }},
    {u"USUARIOS_PERMISSAO"_s, u"cdsUsuarioPermissao"_s, {u"COD_PERMISSAO"_s}, {
        col("USUARIOS", FieldType::Integer, 0, true),
        col("COD_PERMISSAO", FieldType::Integer, 0, true),
        col("TABELA", FieldType::Text, 50, false),
        col("CONSULTAR", FieldType::FixedText, 1, false),
        col("INSERIR", FieldType::FixedText, 1, false),
        col("EDITAR", FieldType::FixedText, 1, false),
        col("EXCLUIR", FieldType::FixedText, 1, false),
    }},
    {u"SISCOMEX"_s, u"cdsSiscomex"_s, {u"COD_SISCOMEX"_s}, {
        col("COD_SISCOMEX", FieldType::Integer, 0, true),
        col("NOME", FieldType::Text, 50, false),
        col("USUARIO", FieldType::Text, 11, false),
        col("SENHA", FieldType::Text, 11, false),
    }},
    {u"TB_TEXTO"_s, u"cdsTexto"_s, {u"COD_TEXTO"_s}, {
        col("COD_TEXTO", FieldType::Integer, 0, true),
        col("REFERENCIA", FieldType::Text, 10, false),
        col("DESCRICAO_RESUMIDA", FieldType::Text, 20, false),
        col("DESCRICAO", FieldType::Text, 500, false),
    }},
    {u"LOG"_s, u"cdsLog"_s, {u"COD_LOG"_s}, {
        col("COD_LOG", FieldType::Integer, 0, true),
        col("TABELA", FieldType::Text, 50, false),
        col("USUARIO", FieldType::Text, 50, false),
        col("SENHA", FieldType::Text, 50, false),
        col("CRIACAO", FieldType::Text, 14, false),
        col("ALTERACAO", FieldType::Text, 14, false),
        nested("sqlLOG_POS"),
        nested("sqlLog_PRE"),
    }},
    {u"LOG_PRE"_s, u"cdsLog_PRE"_s, {u"LOG"_s, u"COD_LOG_PRE"_s}, {
        col("LOG", FieldType::Integer, 0, true),
        col("COD_LOG_PRE", FieldType::Integer, 0, true),
        col("CAMPO", FieldType::Text, 100, false),
        col("VALOR", FieldType::Text, 1000, false),
    }},
    {u"LOG_POS"_s, u"cdsLOG_POS"_s, {u"LOG"_s, u"COD_LOG_POS"_s}, {
        col("LOG", FieldType::Integer, 0, true),
        col("COD_LOG_POS", FieldType::Integer, 0, true),
        col("CAMPO", FieldType::Text, 100, false),
        col("VALOR", FieldType::Text, 1000, false),
    }},
    // Code tables.
    {u"TB_PAISES"_s, u"cdsPais"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Text, 3, true),
        col("DESCRICAO", FieldType::Text, 50, false),
        col("SIGLA", FieldType::Text, 2, false),
    }},
    {u"TB_UF"_s, u"cdsUF"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::FixedText, 2, true),
        col("DESCRICAO", FieldType::Text, 50, false),
        col("CODIGO_UF", FieldType::Text, 2, false),
    }},
    {u"TB_INCOTERMS"_s, u"cdsCondVenda"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::FixedText, 3, true),
        col("DESCRICAO", FieldType::Text, 30, false),
    }},
    {u"TB_MODALIDADE"_s, u"cdsModalidade"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Integer, 0, true),
        col("DESCRICAO", FieldType::Text, 400, false),
    }},
    {u"TB_MOEDA"_s, u"cdsMoeda"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Integer, 0, true),
        col("DESCRICAO", FieldType::Text, 50, false),
        col("SIMBOLO", FieldType::Text, 3, false),
    }},
    {u"TB_NALADI"_s, u"cdsNaladi"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Integer, 0, true),
        col("NALADI", FieldType::Text, 8, false),
        col("DESCRICAO", FieldType::Text, 100, false),
    }},
    {u"TB_NCM"_s, u"cdsNCM"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Integer, 0, true),
        col("NCM", FieldType::Text, 8, true),
        col("NCM_DESTAQUE", FieldType::Text, 2, true),
        col("DESCRICAO", FieldType::Text, 100, false),
        col("UNIDADE_MEDIDA", FieldType::Integer, 0, false),
        col("ATUALIZADO", FieldType::Text, 1, false),
        col("NALADI", FieldType::Text, 8, false),
    }},
    {u"TB_UNIDADE_MEDIDA"_s, u"cdsUnidadeNCM"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Integer, 0, true),
        col("DESCRICAO", FieldType::Text, 250, false),
        col("SIGLA", FieldType::Text, 6, false),
        col("CONVERSAO", FieldType::Text, 3, false),
        col("OPERACAO", FieldType::Integer, 0, false),
        col("BASE", FieldType::Integer, 0, false),
        col("FATOR", FieldType::Double, 0, false),
    }},
    {u"TB_ENQUADRAMENTO"_s, u"cdsEnquadramento"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Text, 5, true),
        col("DESCRICAO", FieldType::Text, 400, false),
    }},
    {u"TB_INSTRUMENTONEGOCIACAO"_s, u"cdsInstrumento"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::FixedText, 5, true),
        col("DESCRICAO", FieldType::Text, 400, false),
    }},
    {u"TB_UNIDADESRF"_s, u"cdsRF"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::FixedText, 7, true),
        col("DESCRICAO", FieldType::Text, 255, false),
    }},
    {u"TB_RECINTO"_s, u"cdsRecinto"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::FixedText, 7, true),
        col("DESCRICAO", FieldType::Text, 255, false),
        col("LATITUDE", FieldType::Text, 15, false),
        col("LONGITUDE", FieldType::Text, 15, false),
        col("ENDERECO", FieldType::Text, 150, false),
        col("ORGAO_RF", FieldType::FixedText, 7, false),
    }},
    {u"TB_ESPECIE"_s, u"cdsEspecie"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::FixedText, 2, true),
        col("DESCRICAO", FieldType::Text, 50, false),
    }},
    {u"VIA"_s, u"cdsViaTransporte"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Integer, 0, true),
        col("DESCRICAO", FieldType::Text, 50, false),
    }},
    {u"DOCUMENTO_INSTRUTIVO"_s, u"cdsDocumentoInstrutivo"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Integer, 0, true),
        col("DESCRICAO", FieldType::Text, 150, false),
    }},
    {u"CFOP"_s, u"cdsCFOP"_s, {u"CFOP"_s}, {
        col("CFOP", FieldType::Text, 5, true, u"9.9999;0;_"_s),
        col("DESCRICAO", FieldType::Text, 250, false),
    }},
    {u"CFOP_ENQUADRAMENTO"_s, u"cdsCFOP_Enquadramento"_s, {u"COD_CFOP_ENQUADRAMENTO"_s}, {
        col("COD_CFOP_ENQUADRAMENTO", FieldType::Integer, 0, true),
        col("EXPORTADOR", FieldType::Integer, 0, true),
        col("CFOP", FieldType::Text, 5, true),
        col("ENQUADRAMENTO", FieldType::Integer, 0, true),
        lookup("EXPORTADOR_DESC", FieldType::Text, 100, "EXPORTADOR", "EXPORTADOR", "CODIGO_EXPORTADOR", "NOME", u""_s),
        lookup("ENQUADRAMENTO_DESC", FieldType::Text, 400, "ENQUADRAMENTO", "TB_ENQUADRAMENTO", "CODIGO", "DESCRICAO", u""_s),
    }},
    {u"TB_ESTADOS"_s, u"cdsEstProd"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::FixedText, 2, true),
        col("DESCRICAO", FieldType::Text, 50, false),
    }},
    {u"TB_FINALIDADE"_s, u"cdsFin"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Integer, 0, true),
        col("DESCRICAO", FieldType::Text, 50, false),
    }},
    {u"NAVIO"_s, u"cdsNavio"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Integer, 0, true),
        col("DESCRICAO", FieldType::Text, 50, false),
    }},
    // DU-E code lists.
    {u"TB_FORMA_EXPORTACAO"_s, u"cdsFormaExportacao"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Text, 4, true),
        col("DESCRICAO", FieldType::Text, 50, false),
    }},
    {u"TB_SITUACAO_ESPECIAL"_s, u"cdsSituacaoEspeciais"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Text, 4, true),
        col("DESCRICAO", FieldType::Text, 50, false),
    }},
    {u"TB_VIA_ESPECIAL_TRANSPORTE"_s, u"cdsViaEspecialTransporte"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Text, 4, true),
        col("DESCRICAO", FieldType::Text, 50, false),
    }},
    {u"TB_PRIORIDADE_CARGA"_s, u"cdsPrioridadeCarga"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Text, 4, true),
        col("DESCRICAO", FieldType::Text, 50, false),
    }},
    {u"TB_MOTIVO_DISPENSA_NF"_s, u"cdsMotivoDispensaNF"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Text, 4, true),
        col("DESCRICAO", FieldType::Text, 150, false),
    }},
    {u"TB_TIPO_DOCUMENTO_FISCAL"_s, u"cdsTipoDocumentoFiscal"_s, {u"CODIGO"_s}, {
        col("CODIGO", FieldType::Integer, 0, true),
        col("DESCRICAO", FieldType::Text, 200, false),
    }},
    };
}

} // namespace

// Only nested entries take a single name (sqlProcesso_Capa and the like) with no type or size. A
// lookup entry gives, in order, its own name, type and size, then a column of this table, another
// catalog table, two of that table's columns and a mask. For example, CLIENTE_CNPJ names CLIENTE,
// CLIENTES, CODIGO and CNPJ, and CLIENTES lists both CODIGO and CNPJ. EXPORTADOR_DESC and
// ENQUADRAMENTO_DESC follow the same pattern against EXPORTADOR and TB_ENQUADRAMENTO.
const QVector<TabelaDef> &catalogo()
{
    // A function-local static is initialized only on the first call, and since C++11 that
    // initialization is thread-safe, so concurrent first calls still build the list once. The +
    // chain concatenates QVectors from left to right: build()'s tables come first, then
    // tabelasDue, tabelasRe, tabelasDe and tabelasProcessos. If two lists define the same table
    // name, buscarTabela returns the earlier entry, and the later one can no longer be reached by
    // name.
    static const QVector<TabelaDef> tabelas = build() + tabelasDue() + tabelasRe() + tabelasDe()
                                                 + tabelasProcessos();
    // The returned reference stays valid for the whole run. Because the vector is const it is
    // never resized or reallocated, which is what allows buscarTabela to hand out raw pointers to
    // its elements.
    return tabelas;
}

// Returns a pointer to the first catalog entry whose nome equals the argument exactly, or nullptr
// when none does. Matching is case-sensitive and does no trimming, so "tb_paises" or "TB_PAISES "
// with a trailing space would not find TB_PAISES. The pointer refers into the static vector held
// by catalogo(), so callers must not delete it.
const TabelaDef *buscarTabela(const QString &nome)
{
    // This is a linear scan over every table of all the concatenated lists on each call. A caller
    // that looks up the same name repeatedly repeats the whole scan each time.
    for (const TabelaDef &t : catalogo())
        if (t.nome == nome)
            return &t;
    // This return is reached for a name not in the catalog. tabela() turns this result into a
    // db::DbError, while existeColuna() turns it into false.
    return nullptr;
}

// Does the same lookup as buscarTabela, for callers that treat an unknown table as an error rather
// than as a case to handle. It either returns a reference into the catalog or throws.
const TabelaDef &tabela(const QString &nome)
{
    // Delegating to buscarTabela means both functions share one matching rule. A name accepted
    // here is exactly a name buscarTabela finds, and it resolves to the same first entry.
    const TabelaDef *t = buscarTabela(nome);
    // Suppose nome is "TB_XYZ" and no entry has that name. The thrown message then reads "Tabela
    // desconhecida: TB_XYZ", with %1 filled by QString::arg from the name exactly as the caller
    // gave it.
    if (!t)
        throw db::DbError(u"Tabela desconhecida: %1"_s.arg(nome));
    // The pointer is dereferenced only after the null check. The reference outlives this call
    // because it points into the static storage of catalogo().
    return *t;
}

// Tells whether the named table has a stored column called coluna. An unknown table gives false
// rather than the exception tabela() would raise. The result therefore cannot tell an unknown
// table apart from a known table that lacks the column.
bool existeColuna(const QString &nomeTabela, const QString &coluna)
{
    // Reuses buscarTabela, so the table name follows the same exact, first-match rule. If a name
    // occurs twice in the catalog, only the first definition's columns are searched.
    const TabelaDef *t = buscarTabela(nomeTabela);
    // An unknown table name ends the check here with false, without throwing.
    if (!t)
        return false;
    // Both conditions must hold, so a column entry whose isStored() is false never counts, even
    // when its name matches. Column names are compared exactly and case-sensitively, as table
    // names are. A column name that appears in several tables, such as DESCRICAO, is judged only
    // within the table named.
    for (const FieldDef &f : t->colunas)
        if (f.isStored() && f.name == coluna)
            return true;
    // Reached when no stored column matched, which includes a table whose column list holds only
    // entries that are not stored.
    return false;
}

} // namespace vestra::schema

/* Inventory objects of a company database. Runs after AC.sql on the same database and relies on its
   ledger, company and master tables. Objects stand in dependency order: a section may gain objects, the
   order of the sections stays. */

SET SQL DIALECT 3;
SET NAMES UTF8;

/* ====================================================================================================
   1. Generators and exception
   ==================================================================================================== */

/* SET GENERATOR n: the first value handed out is n + 1. */
CREATE GENERATOR I_ADJKEY;
SET GENERATOR I_ADJKEY TO 20;
CREATE GENERATOR I_ASMKEY;
SET GENERATOR I_ASMKEY TO 19;
CREATE GENERATOR I_BINKEY;
SET GENERATOR I_BINKEY TO 10;
CREATE GENERATOR I_CATKEY;
SET GENERATOR I_CATKEY TO 10;
CREATE GENERATOR I_CHARGEKEY;
SET GENERATOR I_CHARGEKEY TO 10;
CREATE GENERATOR I_COSTKEY;
SET GENERATOR I_COSTKEY TO 10;
CREATE GENERATOR I_DOKEY;
SET GENERATOR I_DOKEY TO 35;
CREATE GENERATOR I_DORETKEY;
SET GENERATOR I_DORETKEY TO 10;
CREATE GENERATOR I_GRVKEY;
SET GENERATOR I_GRVKEY TO 15;
CREATE GENERATOR I_GRVRETKEY;
SET GENERATOR I_GRVRETKEY TO 10;
CREATE GENERATOR I_INVKEY;
SET GENERATOR I_INVKEY TO 148;
CREATE GENERATOR I_LCATKEY;
SET GENERATOR I_LCATKEY TO 10;
CREATE GENERATOR I_LOCKEY;
SET GENERATOR I_LOCKEY TO 13;
CREATE GENERATOR I_MANUFKEY;
SET GENERATOR I_MANUFKEY TO 12;
CREATE GENERATOR I_PAYKEY;
SET GENERATOR I_PAYKEY TO 10;
CREATE GENERATOR I_PCHKEY;
SET GENERATOR I_PCHKEY TO 35;
CREATE GENERATOR I_PCOST;
SET GENERATOR I_PCOST TO 10;
CREATE GENERATOR I_POKEY;
SET GENERATOR I_POKEY TO 18;
CREATE GENERATOR I_POSKEY;
SET GENERATOR I_POSKEY TO 63;
CREATE GENERATOR I_PRKEY;
SET GENERATOR I_PRKEY TO 14;
CREATE GENERATOR I_PRODCODE;
SET GENERATOR I_PRODCODE TO 10;
CREATE GENERATOR I_PRODKEY;
SET GENERATOR I_PRODKEY TO 764;
CREATE GENERATOR I_PTYPEKEY;
SET GENERATOR I_PTYPEKEY TO 10;
CREATE GENERATOR I_QUOTEKEY;
SET GENERATOR I_QUOTEKEY TO 46;
CREATE GENERATOR I_SRKEY;
SET GENERATOR I_SRKEY TO 14;
CREATE GENERATOR I_TRKEY;
SET GENERATOR I_TRKEY TO 17;
CREATE GENERATOR I_UNITKEY;
SET GENERATOR I_UNITKEY TO 11;
CREATE GENERATOR P_TRANKEY;
SET GENERATOR P_TRANKEY TO 0;
CREATE GENERATOR GEN_POSSHIFT_ID;
SET GENERATOR GEN_POSSHIFT_ID TO 0;

CREATE EXCEPTION E_INSUFFICIENT_STOCK 'Insufficient Stock';

COMMIT;

/* ====================================================================================================
   2. Procedures declared with empty bodies
   ==================================================================================================== */

/* (none yet) */

/* ====================================================================================================
   3. Tables
   ==================================================================================================== */

CREATE TABLE I_PRODUCT (
    PRODKEY                  INTEGER NOT NULL,
    PRODCODE1                VARCHAR(25) NOT NULL,
    PRODCODE2                VARCHAR(25),
    PRODCODE3                VARCHAR(25),
    PRODCODE4                VARCHAR(25),
    PRODCODE5                VARCHAR(25),
    PRODDESC                 VARCHAR(200) NOT NULL,
    PRODREMARKS              VARCHAR(200),
    MANUFKEY                 INTEGER,
    CATKEY                   INTEGER DEFAULT 123 NOT NULL,
    PUNITKEY                 INTEGER NOT NULL,
    LUNITKEY                 INTEGER NOT NULL,
    LMFACTOR                 DOUBLE PRECISION NOT NULL,
    LPKGSTOCK                DOUBLE PRECISION,
    LPKGOCOST                DOUBLE PRECISION,
    LPKGCOST                 DOUBLE PRECISION,
    WPRICE                   DOUBLE PRECISION,
    RPRICE                   DOUBLE PRECISION,
    DPRICE                   DOUBLE PRECISION,
    LASTPURPRICE             DOUBLE PRECISION,
    LASTSALPRICE             DOUBLE PRECISION,
    DISC_LIMIT               DOUBLE PRECISION,
    MAXLEVEL                 DOUBLE PRECISION,
    MINLEVEL                 DOUBLE PRECISION,
    REORDLEVEL               DOUBLE PRECISION,
    SAC_CODE                 VARCHAR(8),
    PAC_CODE                 VARCHAR(8),
    IAC_CODE                 VARCHAR(8),
    UF1CODE                  VARCHAR(25),
    UF2CODE                  VARCHAR(25),
    UF3CODE                  VARCHAR(25),
    UF4CODE                  VARCHAR(25),
    UF5CODE                  VARCHAR(25),
    ADESC                    VARCHAR(25),
    OPDATE                   TIMESTAMP,
    MATERIALCOST             DOUBLE PRECISION,
    LABOURCOST               DOUBLE PRECISION,
    NONSTOCK                 SMALLINT,
    ASSEMBLED                SMALLINT,
    CCKEY                    INTEGER,
    ISACTIVE                 SMALLINT,
    TRANSFERRED              VARCHAR(1),
    POS_TRANSFERRED          VARCHAR(1),
    PACKING                  VARCHAR(10),
    BRAND                    VARCHAR(10),
    MODIFIEDON               TIMESTAMP,
    CREATEDON                TIMESTAMP,
    EXPIRYDATE               DATE,
    TAX_CODE                 VARCHAR(5),
    PROD_LENGTH              DECIMAL(9,0),
    PROD_WIDTH               DECIMAL(9,0),
    PROD_HEIGHT              DECIMAL(9,0),
    PROD_WEIGHT              DECIMAL(9,0),
    PROD_SIZE                VARCHAR(15),
    SUBST_PRODCODE1          VARCHAR(25),
    SUBST_PRODCODE2          VARCHAR(25),
    SUBST_PRODCODE3          VARCHAR(25),
    SUBST_PRODCODE4          VARCHAR(25),
    LASTUSER                 VARCHAR(10),
    STANDARD_COST            DOUBLE PRECISION,
    COSTING_METHOD           INTEGER,
    RESERVED_QTY             DOUBLE PRECISION,
    ONORDER_QTY              DOUBLE PRECISION
);

CREATE TABLE I_PRODLOC (
    PRODKEY                  INTEGER NOT NULL,
    LOCKEY                   INTEGER NOT NULL,
    LPKGSTOCK                DOUBLE PRECISION DEFAULT 0,
    LPKGOSTOCK               DOUBLE PRECISION DEFAULT 0
);

CREATE TABLE I_TRANSPROD (
    PRODKEY                  INTEGER NOT NULL,
    LOCKEY                   INTEGER NOT NULL,
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_NO                  INTEGER NOT NULL,
    SERIAL_NO                SMALLINT NOT NULL,
    VOUCHER_DATE             TIMESTAMP,
    VOUCHER_NO               INTEGER,
    QUANTITY                 DOUBLE PRECISION,
    PRICE                    DOUBLE PRECISION,
    AVGCOST                  DOUBLE PRECISION,
    AC_CODE                  VARCHAR(8)
);

CREATE TABLE I_SETTINGS (
    PCODE1VISIBLE            SMALLINT DEFAULT 1,
    PCODE2VISIBLE            SMALLINT DEFAULT 0,
    PCODE3VISIBLE            SMALLINT DEFAULT 0,
    PCODE4VISIBLE            SMALLINT DEFAULT 0,
    PCODE5VISIBLE            SMALLINT DEFAULT 0,
    PCODE1CAPTION            VARCHAR(15) DEFAULT 'CODE 1',
    PCODE2CAPTION            VARCHAR(15),
    PCODE3CAPTION            VARCHAR(15),
    PCODE4CAPTION            VARCHAR(15),
    PCODE5CAPTION            VARCHAR(15),
    PCODE1WIDTH              SMALLINT DEFAULT 0,
    PCODE2WIDTH              SMALLINT DEFAULT 0,
    PCODE3WIDTH              SMALLINT DEFAULT 0,
    PCODE4WIDTH              SMALLINT DEFAULT 0,
    PCODE5WIDTH              SMALLINT DEFAULT 0,
    BARCODEFIELD             VARCHAR(1),
    UFLD1VISIBLE             SMALLINT DEFAULT 0,
    UFLD2VISIBLE             SMALLINT DEFAULT 0,
    UFLD3VISIBLE             SMALLINT DEFAULT 0,
    UFLD4VISIBLE             SMALLINT DEFAULT 0,
    UFLD5VISIBLE             SMALLINT DEFAULT 0,
    UFLD1CAPTION             VARCHAR(15),
    UFLD2CAPTION             VARCHAR(15),
    UFLD3CAPTION             VARCHAR(15),
    UFLD4CAPTION             VARCHAR(15),
    UFLD5CAPTION             VARCHAR(15),
    NSTOCK                   SMALLINT DEFAULT 0,
    ZQTY                     SMALLINT DEFAULT 0,
    ZPRICE                   SMALLINT DEFAULT 0,
    CATDESC                  VARCHAR(15),
    DFROMC                   SMALLINT DEFAULT 0,
    MULTICAT                 SMALLINT DEFAULT 0,
    PRINTONSAVE              SMALLINT DEFAULT 0,
    LOCINMASTER              SMALLINT DEFAULT 0,
    EDITCOST                 SMALLINT DEFAULT 0,
    BARCODESCANNER           SMALLINT DEFAULT 0,
    BINVISIBLE               SMALLINT DEFAULT 0,
    VALIDATEPRODDESC         SMALLINT DEFAULT 0,
    CONSCOSTING              SMALLINT DEFAULT 0,
    QTYDECIMALS              SMALLINT DEFAULT 0,
    DEFAULTQUANTITY          SMALLINT DEFAULT 0,
    SAC_CODE                 VARCHAR(8),
    PAC_CODE                 VARCHAR(8),
    CAC_CODE                 VARCHAR(8),
    IAC_CODE                 VARCHAR(8),
    CGACCODE                 VARCHAR(8),
    PROJECTACCODE            VARCHAR(8),
    LPOAC_CODE               VARCHAR(8),
    AAC_CODE                 VARCHAR(8),
    FSTKAC_CODE              VARCHAR(8),
    OCAC_CODE                VARCHAR(8),
    NSTKAC_CODE              VARCHAR(8),
    FACPOSTING               SMALLINT DEFAULT 0,
    CHARGESACPOSTING         SMALLINT DEFAULT 0,
    PROJACPOSTING            SMALLINT DEFAULT 0,
    POACPOSTING              SMALLINT DEFAULT 0,
    NSTKACPOSTING            SMALLINT DEFAULT 0,
    IV_AC_POSTING            SMALLINT,
    SLNOINSALES              SMALLINT DEFAULT 0,
    AUTOPRODCODE             SMALLINT,
    LASTPRODCODE             INTEGER,
    LOCKEY                   INTEGER,
    SALESMANWISEINVNO        SMALLINT,
    SHOWEXPIRYDATE           SMALLINT,
    INV_ITEMS_GROUPING       VARCHAR(1),
    SHOW_PRODIMAGE           VARCHAR(1),
    SERVICE_AS_DEFAULT       VARCHAR(1),
    RESERVED_QTY_BLOCKING    VARCHAR(1),
    SHOW_ZERO_QTY            VARCHAR(1),
    ALLOW_PO_REUSE           VARCHAR(1),
    ALLOW_EDIT_PRODDESC      VARCHAR(1),
    UPDATE_DOSTATUS          VARCHAR(1),
    DEPTCODE                 VARCHAR(10),
    POS_PRNONSAVE            SMALLINT,
    POS_MULTICURR            SMALLINT,
    POS_DISCTYPE             SMALLINT,
    POS_DEFPRICE             INTEGER,
    POS_EANCCODE             VARCHAR(3),
    POS_EAND1                SMALLINT,
    POS_EAND2                SMALLINT,
    POS_EAND3                SMALLINT,
    POS_DEFLOC               INTEGER,
    POS_CASHAC_CODE          VARCHAR(8),
    POS_PAYKEY               INTEGER,
    POS_REMARKS              VARCHAR(100),
    POS_CAT_A                VARCHAR(10),
    POS_CAT_B                VARCHAR(10),
    POS_CAT_C                VARCHAR(10),
    POS_CAT_D                VARCHAR(10),
    POS_CAT_E                VARCHAR(10),
    POS_CAT_F                VARCHAR(10),
    POS_CAT_G                VARCHAR(10),
    POS_CARDAC_CODE          VARCHAR(8)
);

CREATE TABLE I_PRODBIN (
    PRODKEY                  INTEGER NOT NULL,
    LOCKEY                   INTEGER NOT NULL,
    BINKEY                   INTEGER NOT NULL,
    LPKGSTOCK                DOUBLE PRECISION DEFAULT 0,
    LPKGOSTOCK               DOUBLE PRECISION DEFAULT 0
);

CREATE TABLE I_PRODPRICE (
    PRODKEY                  INTEGER NOT NULL,
    PTYPEKEY                 INTEGER NOT NULL,
    PRICE                    DOUBLE PRECISION,
    ISDEFAULT                SMALLINT
);

CREATE TABLE I_PRODCUST (
    PRODKEY                  INTEGER NOT NULL,
    AC_CODE                  VARCHAR(8) NOT NULL,
    UNITKEY                  INTEGER NOT NULL,
    PRICE                    DOUBLE PRECISION,
    END_DATE                 DATE
);

CREATE TABLE I_PRODSUP (
    PRODKEY                  INTEGER NOT NULL,
    AC_CODE                  VARCHAR(8) NOT NULL,
    UNITKEY                  INTEGER NOT NULL,
    PRICE                    DOUBLE PRECISION,
    END_DATE                 DATE
);

CREATE TABLE I_PRODASM (
    PRODKEY                  INTEGER NOT NULL,
    ASMKEY                   INTEGER NOT NULL,
    RELPRODKEY               INTEGER NOT NULL,
    RELPRODCODE              VARCHAR(25),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION,
    LQUANTITY                DOUBLE PRECISION,
    PRICE                    DOUBLE PRECISION,
    PRINT_ITEM               VARCHAR(1)
);

CREATE TABLE I_PRODCOST (
    PRODKEY                  INTEGER NOT NULL,
    COST_DATE                DATE DEFAULT CURRENT_DATE NOT NULL,
    COST                     DOUBLE PRECISION DEFAULT 0 NOT NULL
);

CREATE TABLE I_PRODIMAGE (
    PRODKEY                  INTEGER NOT NULL,
    PRODIMAGE                BLOB SUB_TYPE 0
);

CREATE TABLE I_PRODLABRATE (
    PRODKEY                  INTEGER NOT NULL,
    LCATKEY                  INTEGER NOT NULL,
    LHRRATE                  DOUBLE PRECISION,
    NOOFHRS                  DOUBLE PRECISION
);

CREATE TABLE I_CATEGORY (
    CATKEY                   INTEGER NOT NULL,
    CATDESC                  VARCHAR(75),
    PARENTID                 INTEGER,
    MODIFIEDON               TIMESTAMP
);

CREATE TABLE I_UNIT (
    UNITKEY                  INTEGER NOT NULL,
    UNITDESC                 VARCHAR(15),
    ISLUNIT                  SMALLINT DEFAULT 1,
    LMFACTOR                 DOUBLE PRECISION DEFAULT 1,
    LUNITKEY                 INTEGER,
    MODIFIEDON               TIMESTAMP
);

CREATE TABLE I_MANUF (
    MANUFKEY                 INTEGER NOT NULL,
    MANUFCODE                VARCHAR(10),
    MANUFDESC                VARCHAR(25)
);

CREATE TABLE I_LOCATION (
    LOCKEY                   INTEGER NOT NULL,
    LOCCODE                  VARCHAR(10),
    LOCDESC                  VARCHAR(25),
    MODIFIEDON               TIMESTAMP,
    ISACTIVE                 INTEGER
);

CREATE TABLE I_BIN (
    BINKEY                   INTEGER NOT NULL,
    BINCODE                  VARCHAR(10),
    BINDESC                  VARCHAR(25)
);

CREATE TABLE I_PRICETYPE (
    PTYPEKEY                 INTEGER NOT NULL,
    PTYPEDESC                VARCHAR(50)
);

CREATE TABLE I_CHARGES (
    CHARGEKEY                INTEGER NOT NULL,
    PAC_CODE                 VARCHAR(8),
    SAC_CODE                 VARCHAR(8),
    CHARGEDESC               VARCHAR(35),
    SORP                     VARCHAR(1),
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_LABRATE (
    LCATKEY                  INTEGER NOT NULL,
    LCATCODE                 VARCHAR(10),
    LCATDESC                 VARCHAR(50),
    LHRRATE                  DOUBLE PRECISION
);

CREATE TABLE I_PAYTYPEPOS (
    PAYKEY                   INTEGER NOT NULL,
    PAYDESC                  VARCHAR(35),
    AC_CODE                  VARCHAR(8),
    MODIFIEDON               TIMESTAMP
);

CREATE TABLE I_POSBTNS (
    BTN_ID                   INTEGER NOT NULL,
    POS_CAT                  VARCHAR(10) NOT NULL,
    PRODKEY                  INTEGER NOT NULL,
    BUTTON_NO                INTEGER,
    BTN_GROUP                VARCHAR(1)
);

CREATE TABLE I_QUOTEMAS (
    QUOTEKEY                 INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    QUOTENO                  INTEGER,
    TRAN_CODE                SMALLINT,
    QUOTEDATE                TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    VALDATE                  TIMESTAMP,
    PAYTERMS                 VARCHAR(100),
    DELIVERYBY               VARCHAR(30),
    PREPAREDBY               VARCHAR(30),
    APPROVEDBY               VARCHAR(30),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    CHARGEAMOUNT             DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    PTYPEKEY                 INTEGER,
    NARRATION                VARCHAR(100),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    INVOICED                 VARCHAR(1),
    SALESORDER               VARCHAR(1),
    VERIFIED                 VARCHAR(1),
    TRANSFERRED              VARCHAR(1),
    OURREF                   VARCHAR(25),
    YOURREF                  VARCHAR(25),
    SHIPPINGMETHOD           VARCHAR(25),
    SHIPPINGTERMS            VARCHAR(25),
    SALESMAN_CODE            VARCHAR(3),
    TRAN_TYPE                SMALLINT,
    TAX_CODE                 VARCHAR(5),
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION,
    STATUS                   VARCHAR(1),
    BRANCH_CODE              VARCHAR(10),
    INVKEY                   INTEGER,
    JOBKEY                   INTEGER
);

CREATE TABLE I_QUOTEDET (
    QUOTEKEY                 INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(100),
    SERIALNO                 VARCHAR(20),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    LQUANTITY                DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    INVOICED                 VARCHAR(1),
    SALESORDER               VARCHAR(1),
    INVKEY                   INTEGER,
    INVSLKEY                 INTEGER,
    DOKEY                    INTEGER,
    DOSLKEY                  INTEGER,
    SOQUOTEKEY               INTEGER,
    SOQUOTESLKEY             INTEGER,
    TAX_CODE                 VARCHAR(5),
    FIN_YR_CODE              INTEGER,
    ISSUEDQUANTITY           DOUBLE PRECISION
);

CREATE TABLE I_QUOTEACC (
    QUOTEKEY                 INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    CHARGEKEY                INTEGER NOT NULL,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    INVOICED                 VARCHAR(1),
    INVKEY                   INTEGER,
    CIF                      SMALLINT,
    NARRATION                VARCHAR(50),
    DESCRIPTION              BLOB SUB_TYPE 0,
    TAX_CODE                 VARCHAR(5),
    QUANTITY                 DOUBLE PRECISION,
    PRICE                    DOUBLE PRECISION
);

CREATE TABLE I_DOMAS (
    DOKEY                    INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    DONO                     INTEGER,
    TRAN_CODE                SMALLINT,
    DODATE                   TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    PTYPEKEY                 INTEGER,
    LPONO                    VARCHAR(25),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    NARRATION                VARCHAR(100),
    SALESMAN_CODE            VARCHAR(3),
    TRANSFERRED              VARCHAR(1),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    VERIFIED                 VARCHAR(1),
    OURREF                   VARCHAR(25),
    YOURREF                  VARCHAR(25),
    SHIPPINGMETHOD           VARCHAR(25),
    SHIPPINGTERMS            VARCHAR(25),
    PAYTERMS                 VARCHAR(100),
    USER_ID                  VARCHAR(10),
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION,
    STATUS                   VARCHAR(1),
    CHARGEAMOUNT             DOUBLE PRECISION,
    BRANCH_CODE              VARCHAR(10),
    TRAN_TYPE                SMALLINT
);

CREATE TABLE I_DODET (
    DOKEY                    INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(200),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    LQUANTITY                DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    INVOICED                 VARCHAR(1),
    INVQUANTITY              DOUBLE PRECISION DEFAULT 0,
    INVKEY                   INTEGER,
    INVSLKEY                 INTEGER,
    QUOTEKEY                 INTEGER,
    QUOTESLKEY               INTEGER,
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    TOTALQTY                 DOUBLE PRECISION,
    EXPIRYDATE               DATE,
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_DOACC (
    DOKEY                    INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    CHARGEKEY                INTEGER NOT NULL,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    CIF                      SMALLINT,
    NARRATION                VARCHAR(50),
    DESCRIPTION              BLOB SUB_TYPE 0,
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    TAX_CODE                 VARCHAR(5),
    QUANTITY                 DOUBLE PRECISION,
    PRICE                    DOUBLE PRECISION
);

CREATE TABLE I_DORETMAS (
    DORETKEY                 INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    DORETNO                  INTEGER,
    TRAN_CODE                SMALLINT,
    DORETDATE                TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    PTYPEKEY                 INTEGER,
    NARRATION                VARCHAR(100),
    SALESMAN_CODE            VARCHAR(3),
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    VERIFIED                 VARCHAR(1),
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION
);

CREATE TABLE I_DORETDET (
    DORETKEY                 INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(100),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION,
    DOKEY                    INTEGER,
    DOSLKEY                  INTEGER,
    TOTALQTY                 DOUBLE PRECISION,
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_INVMAS (
    INVKEY                   INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    INVNO                    INTEGER,
    TRAN_CODE                SMALLINT,
    INVDATE                  TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    CUST_CODE                VARCHAR(8),
    LPONO                    VARCHAR(25),
    REFNO                    VARCHAR(25),
    CRDAYS                   SMALLINT,
    DUEDATE                  TIMESTAMP,
    TERMSKEY                 INTEGER,
    PAYTERMS                 VARCHAR(100),
    SALESMAN_CODE            VARCHAR(30),
    CREDIT                   VARCHAR(1),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    ACCAMOUNT                DOUBLE PRECISION DEFAULT 0,
    CHARGEAMOUNT             DOUBLE PRECISION DEFAULT 0,
    CIFAMOUNT                DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    PTYPEKEY                 INTEGER,
    NARRATION                VARCHAR(100),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    PAIDAMOUNT               DOUBLE PRECISION DEFAULT 0,
    USERID                   VARCHAR(20),
    VERIFIED                 VARCHAR(1),
    PRINTCOUNT               INTEGER,
    SHIPPINGMETHOD           VARCHAR(25),
    SHIPPINGTERMS            VARCHAR(25),
    TRAN_TYPE                SMALLINT,
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION,
    RECEIVED_AMOUNT          DOUBLE PRECISION,
    RECEIVED_AC_CODE         VARCHAR(8),
    PM_ID                    INTEGER,
    SHIFT_ID                 INTEGER,
    BRANCH_CODE              VARCHAR(10),
    OURREFNO                 VARCHAR(25),
    ADVANCE_INVNO            VARCHAR(10),
    QUOTEKEY                 INTEGER,
    TENDERED                 DOUBLE PRECISION
);

CREATE TABLE I_INVDET (
    INVKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(200),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    LQUANTITY                DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    DOKEY                    INTEGER,
    DOSLKEY                  INTEGER,
    QUOTEKEY                 INTEGER,
    QUOTESLKEY               INTEGER,
    RETQUANTITY              DOUBLE PRECISION DEFAULT 0,
    RETURNED                 VARCHAR(1),
    AC_CODE                  VARCHAR(8) NOT NULL,
    CAC_CODE                 VARCHAR(8) NOT NULL,
    GAC_CODE                 VARCHAR(8) NOT NULL,
    ISEDITCOST               SMALLINT,
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    CCKEY                    INTEGER,
    SOQUOTEKEY               INTEGER,
    SOQUOTESLKEY             INTEGER,
    DONO                     INTEGER,
    TOTALQTY                 DOUBLE PRECISION,
    EXPIRYDATE               DATE,
    TAX_CODE                 VARCHAR(5),
    PRINT_ITEM               VARCHAR(1),
    GROUP_KEY                SMALLINT
);

CREATE TABLE I_INVACC (
    INVKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    CHARGEKEY                INTEGER NOT NULL,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    CIF                      SMALLINT,
    NARRATION                VARCHAR(100),
    DESCRIPTION              BLOB SUB_TYPE 0,
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    TAX_CODE                 VARCHAR(5),
    QUANTITY                 DOUBLE PRECISION,
    PRICE                    DOUBLE PRECISION,
    DISC_PER                 DOUBLE PRECISION,
    DISC_AMOUNT              DOUBLE PRECISION
);

CREATE TABLE I_INVDETSLNO (
    INVKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER NOT NULL,
    SNO                      INTEGER NOT NULL,
    SERIALNO                 VARCHAR(20)
);

CREATE TABLE I_INVPOS (
    INVKEY                   INTEGER NOT NULL,
    PAYKEY                   INTEGER NOT NULL,
    AC_CODE                  VARCHAR(8),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0
);

CREATE TABLE I_SRMAS (
    SRKEY                    INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    SRNO                     INTEGER,
    TRAN_CODE                SMALLINT,
    SRDATE                   TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    INVKEY                   INTEGER,
    REFNO                    VARCHAR(20),
    SALESMAN_CODE            VARCHAR(3),
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    ACCAMOUNT                DOUBLE PRECISION DEFAULT 0,
    CHARGEAMOUNT             DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    PTYPEKEY                 INTEGER,
    NARRATION                VARCHAR(100),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    USER_ID                  VARCHAR(10),
    VERIFIED                 VARCHAR(1),
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION,
    BRANCH_CODE              VARCHAR(10)
);

CREATE TABLE I_SRDET (
    SRKEY                    INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(200),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    INVKEY                   INTEGER,
    INVSLKEY                 INTEGER,
    AC_CODE                  VARCHAR(8) NOT NULL,
    CAC_CODE                 VARCHAR(8) NOT NULL,
    GAC_CODE                 VARCHAR(8) NOT NULL,
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    CCKEY                    INTEGER,
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_SRACC (
    SRKEY                    INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    CHARGEKEY                INTEGER NOT NULL,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    CIF                      SMALLINT,
    NARRATION                VARCHAR(50),
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_POSMAS (
    POSKEY                   INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    POSNO                    INTEGER,
    TRAN_CODE                SMALLINT,
    POSDATE                  TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    PAIDAMOUNT               DOUBLE PRECISION DEFAULT 0,
    USERID                   VARCHAR(20),
    PRINTCOUNT               INTEGER,
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION,
    LOCKEY                   INTEGER,
    SHIFT_ID                 INTEGER
);

CREATE TABLE I_POSDET (
    POSKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    AC_CODE                  VARCHAR(8) NOT NULL,
    TAX_CODE                 VARCHAR(5),
    PRINT_ITEM               VARCHAR(1),
    GROUP_KEY                SMALLINT
);

CREATE TABLE I_POMAS (
    POKEY                    INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    PONO                     INTEGER,
    TRAN_CODE                SMALLINT,
    PODATE                   TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    REFNO                    VARCHAR(20),
    DELIVERYDATE             TIMESTAMP,
    DUEDATE                  TIMESTAMP,
    CRDAYS                   SMALLINT,
    PAYTERMS                 VARCHAR(100),
    DELIVERYBY               VARCHAR(30),
    PREPAREDBY               VARCHAR(30),
    APPROVEDBY               VARCHAR(30),
    PRIORITY                 VARCHAR(1),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    CHARGEAMOUNT             DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    NARRATION                VARCHAR(100),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    PURCHASE_TYPE            VARCHAR(2),
    TRANSFERRED              VARCHAR(1),
    VERIFIED                 VARCHAR(1),
    SHIPPINGMETHOD           VARCHAR(25),
    SHIPPINGTERMS            VARCHAR(25),
    SHIPPINGMARKS            VARCHAR(50),
    FORWARDER                VARCHAR(30),
    FORWARDER_CONTACT        VARCHAR(30),
    FORWARDER_ADDRESS        VARCHAR(200),
    INSURANCE                VARCHAR(50),
    DOCS_REQUIRED            VARCHAR(200),
    SHIPTONAME               VARCHAR(45),
    SHIPTOCONTACT            VARCHAR(30),
    SHIPTOADDR1              VARCHAR(30),
    SHIPTOADDR2              VARCHAR(30),
    SHIPTOADDR3              VARCHAR(30),
    SHIPTOTEL1               VARCHAR(15),
    SHIPTOTEL2               VARCHAR(15),
    SHIPTOFAX                VARCHAR(15),
    TRAN_TYPE                SMALLINT,
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION,
    BRANCH_CODE              VARCHAR(10)
);

CREATE TABLE I_PODET (
    POKEY                    INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(100),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    LQUANTITY                DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    PURCHASED                VARCHAR(1),
    PCHQUANTITY              DOUBLE PRECISION DEFAULT 0,
    PCHKEY                   INTEGER,
    PCHSLKEY                 INTEGER,
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_POACC (
    POKEY                    INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    CHARGEKEY                INTEGER NOT NULL,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    PURCHASED                VARCHAR(1),
    PCHKEY                   INTEGER,
    CIF                      SMALLINT,
    NARRATION                VARCHAR(50),
    DESCRIPTION              BLOB SUB_TYPE 0,
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_GRVMAS (
    GRVKEY                   INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    GRVNO                    INTEGER,
    TRAN_CODE                SMALLINT,
    GRVDATE                  TIMESTAMP,
    REFNO                    VARCHAR(20),
    AC_CODE                  VARCHAR(8),
    PTYPEKEY                 INTEGER,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    NARRATION                VARCHAR(100),
    TRANSFERRED              VARCHAR(1),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    VERIFIED                 VARCHAR(1),
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION,
    BRANCH_CODE              VARCHAR(10)
);

CREATE TABLE I_GRVDET (
    GRVKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(100),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    LQUANTITY                DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    DOWNLOADED               VARCHAR(1),
    PCHQUANTITY              DOUBLE PRECISION DEFAULT 0,
    PCHKEY                   INTEGER,
    PCHSLKEY                 INTEGER,
    POKEY                    INTEGER,
    POSLKEY                  INTEGER,
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    TOTALQTY                 DOUBLE PRECISION,
    EXPIRYDATE               DATE,
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_GRVRETMAS (
    GRVRETKEY                INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    GRVRETNO                 INTEGER,
    TRAN_CODE                SMALLINT,
    GRVRETDATE               TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    PTYPEKEY                 INTEGER,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    NARRATION                VARCHAR(100),
    TRANSFERRED              VARCHAR(1),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    VERIFIED                 VARCHAR(1)
);

CREATE TABLE I_GRVRETDET (
    GRVRETKEY                INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(100),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    DOWNLOADED               VARCHAR(1),
    GRVQUANTITY              DOUBLE PRECISION DEFAULT 0,
    GRVKEY                   INTEGER,
    GRVSLKEY                 INTEGER,
    TOTALQTY                 DOUBLE PRECISION
);

CREATE TABLE I_PCHMAS (
    PCHKEY                   INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    PCHNO                    INTEGER,
    TRAN_CODE                SMALLINT,
    PCHDATE                  TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    INVNO                    VARCHAR(20),
    REFNO                    VARCHAR(20),
    CONSNO                   VARCHAR(20),
    CRDAYS                   SMALLINT,
    DUEDATE                  TIMESTAMP,
    CREDIT                   VARCHAR(1),
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    ACCAMOUNT                DOUBLE PRECISION DEFAULT 0,
    TOTCHARGEBC              DOUBLE PRECISION DEFAULT 0,
    COSTFACTOR               DOUBLE PRECISION DEFAULT 1,
    NARRATION                VARCHAR(100),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    REFDATE                  TIMESTAMP,
    INVDATE                  TIMESTAMP,
    USER_ID                  VARCHAR(10),
    VERIFIED                 VARCHAR(1),
    GRVDATE                  TIMESTAMP,
    TRAN_TYPE                SMALLINT,
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION,
    BRANCH_CODE              VARCHAR(10)
);

CREATE TABLE I_PCHDET (
    PCHKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(100),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    LQUANTITY                DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    AC_CODE                  VARCHAR(8) NOT NULL,
    POKEY                    INTEGER,
    POSLKEY                  INTEGER,
    RETQUANTITY              DOUBLE PRECISION DEFAULT 0,
    RETURNED                 VARCHAR(1),
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    CCKEY                    INTEGER,
    GRVKEY                   INTEGER,
    GRVSLKEY                 INTEGER,
    EXPIRYDATE               DATE,
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_PCHAMT (
    PCHKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    CHARGEKEY                INTEGER NOT NULL,
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    PAIDTOSUP                VARCHAR(1),
    NARRATION                VARCHAR(100),
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_PRMAS (
    PRKEY                    INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    PRNO                     INTEGER,
    TRAN_CODE                SMALLINT,
    PRDATE                   TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    PCHKEY                   INTEGER,
    REFNO                    VARCHAR(20),
    CRDAYS                   SMALLINT,
    DUEDATE                  TIMESTAMP,
    CREDIT                   VARCHAR(1),
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    ACCAMOUNT                DOUBLE PRECISION DEFAULT 0,
    TOTCHARGEBC              DOUBLE PRECISION DEFAULT 0,
    COSTFACTOR               DOUBLE PRECISION DEFAULT 1,
    NARRATION                VARCHAR(100),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    USER_ID                  VARCHAR(10),
    VERIFIED                 VARCHAR(1),
    TAX_INCLUSIVE            VARCHAR(1),
    TAX_AMOUNT               DOUBLE PRECISION
);

CREATE TABLE I_PRDET (
    PRKEY                    INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    PRODDESC                 VARCHAR(100),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    LQUANTITY                DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    AC_CODE                  VARCHAR(8) NOT NULL,
    PCHKEY                   INTEGER,
    PCHSLKEY                 INTEGER,
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    CCKEY                    INTEGER,
    COST                     DOUBLE PRECISION,
    CAC_CODE                 VARCHAR(8),
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_PRAMT (
    PRKEY                    INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    CHARGEKEY                INTEGER NOT NULL,
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    PAIDTOSUP                VARCHAR(1),
    NARRATION                VARCHAR(50),
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_COST (
    COSTKEY                  INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER NOT NULL,
    CONSNO                   VARCHAR(20),
    CONSDATE                 TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    FCAMOUNT                 DOUBLE PRECISION DEFAULT 0,
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    INVAMOUNT                DOUBLE PRECISION DEFAULT 0,
    INVFCAMOUNT              DOUBLE PRECISION DEFAULT 0,
    CHARGEAMOUNT             DOUBLE PRECISION DEFAULT 0,
    JVNO                     INTEGER,
    JVDATE                   TIMESTAMP,
    VERIFIED                 VARCHAR(1)
);

CREATE TABLE I_COSTDET (
    COSTKEY                  INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    AC_CODE                  VARCHAR(8),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    INVOICED                 VARCHAR(1),
    REFNO                    VARCHAR(20),
    INVDATE                  TIMESTAMP,
    NARRATION                VARCHAR(50),
    DEPTCODE                 VARCHAR(10),
    JOB_NO                   VARCHAR(15),
    TAX_CODE                 VARCHAR(5)
);

CREATE TABLE I_COSTDETAMT (
    COSTKEY                  INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    AC_CODE                  VARCHAR(8),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0
);

CREATE TABLE I_TRMAS (
    TRKEY                    INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    TRNO                     INTEGER,
    TRAN_CODE                SMALLINT,
    TRDATE                   TIMESTAMP,
    REFNO                    VARCHAR(20),
    FLOCKEY                  INTEGER,
    TLOCKEY                  INTEGER,
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    NARRATION                VARCHAR(100),
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    VERIFIED                 VARCHAR(1),
    AC_CODE                  VARCHAR(8)
);

CREATE TABLE I_TRDET (
    TRKEY                    INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODCODE                 VARCHAR(25),
    PRODKEY                  INTEGER,
    PRODDESC                 VARCHAR(100),
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0
);

CREATE TABLE I_ADJMAS (
    ADJKEY                   INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    ADJNO                    INTEGER,
    ADJDATE                  TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    NARRATION                VARCHAR(100),
    TOTALVALUE               DOUBLE PRECISION,
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    TRAN_TYPE                INTEGER,
    VOUCHER_NO               INTEGER,
    TRAN_CODE                SMALLINT,
    USER_ID                  VARCHAR(10),
    VERIFIED                 VARCHAR(1)
);

CREATE TABLE I_ADJDET (
    ADJKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    UNITKEY                  INTEGER,
    LOCKEY                   INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    ADJQUANTITY              DOUBLE PRECISION DEFAULT 0,
    COST                     DOUBLE PRECISION DEFAULT 0,
    ASMKEY                   INTEGER,
    PRODCODE                 VARCHAR(25)
);

CREATE TABLE I_ASMMAS (
    ASMKEY                   INTEGER NOT NULL,
    FIN_YR_CODE              INTEGER,
    ASMNO                    INTEGER,
    ASMDATE                  TIMESTAMP,
    ASMTYPE                  INTEGER,
    USER_ID                  VARCHAR(10),
    ADJKEY                   INTEGER,
    TRAN_STATUS              VARCHAR(1),
    REFNO                    VARCHAR(25),
    VERIFIED                 VARCHAR(1)
);

CREATE TABLE I_ASMDET (
    ASMKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    PRODCODE                 VARCHAR(25),
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION,
    COMP_LOCKEY              INTEGER
);

CREATE TABLE I_ASMITEMS (
    ASMKEY                   INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    SUBKEY                   INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    LOCKEY                   INTEGER,
    UNITKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION
);

CREATE TABLE I_ADDLNARR (
    TRAN_CODE                SMALLINT NOT NULL,
    TRAN_KEY                 INTEGER NOT NULL,
    AC_NAME                  VARCHAR(100),
    CONTACT_PERSON           VARCHAR(100),
    ADDRESS1                 VARCHAR(100),
    ADDRESS2                 VARCHAR(100),
    ADDRESS3                 VARCHAR(100),
    TELEPHONE1               VARCHAR(20),
    TELEPHONE2               VARCHAR(20),
    FACSIMILE                VARCHAR(20),
    UFLD1                    VARCHAR(30),
    UFLD2                    VARCHAR(30),
    UFLD3                    VARCHAR(30),
    UFLD4                    VARCHAR(30),
    UFLD5                    VARCHAR(30),
    POSTED_TRAN_CODE         SMALLINT,
    POSTED_TRAN_NO           INTEGER,
    REMARKS                  BLOB SUB_TYPE 0
);

CREATE GLOBAL TEMPORARY TABLE I_SALES_ANLZ (
    CATEGORY                 VARCHAR(100) NOT NULL,
    PRODCODE                 VARCHAR(25) NOT NULL,
    PRODDESC                 VARCHAR(100),
    QUANTITY                 FLOAT,
    PRICE                    FLOAT,
    CASH                     FLOAT,
    CREDIT                   FLOAT
) ON COMMIT PRESERVE ROWS;

CREATE TABLE I_PCHCOS (
    PRODKEY                  INTEGER NOT NULL,
    LOCKEY                   INTEGER NOT NULL,
    TRANTYPE                 VARCHAR(3) NOT NULL,
    STOCK                    DOUBLE PRECISION DEFAULT 0,
    PREVSTOCK                DOUBLE PRECISION DEFAULT 0,
    VCHDATE                  TIMESTAMP,
    PKEY                     INTEGER,
    SERIALNO                 INTEGER,
    PNO                      INTEGER
);

CREATE TABLE I_POSSHIFT (
    SHIFT_ID                 INTEGER NOT NULL,
    USERID                   VARCHAR(20) NOT NULL,
    LOCKEY                   INTEGER,
    START_TIME               TIMESTAMP,
    END_TIME                 TIMESTAMP,
    OPENING_CASH             DOUBLE PRECISION DEFAULT 0,
    CLOSING_CASH             DOUBLE PRECISION DEFAULT 0,
    STATUS                   VARCHAR(1) DEFAULT 'O'
);

CREATE TABLE P_TRMAS (
    TRANKEY                  INTEGER NOT NULL,
    VOUCHER_NO               INTEGER NOT NULL,
    VOUCHERDATE              TIMESTAMP,
    AC_CODE                  VARCHAR(8),
    AMOUNT                   DOUBLE PRECISION DEFAULT 0,
    PAIDAMOUNT               DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0,
    CURRENCY_CODE            VARCHAR(4),
    CONV_RATE                DOUBLE PRECISION,
    TRAN_STATUS              VARCHAR(1) DEFAULT 'A',
    USERID                   VARCHAR(20),
    AMT1                     DOUBLE PRECISION DEFAULT 0,
    AMT2                     DOUBLE PRECISION DEFAULT 0,
    AMT3                     DOUBLE PRECISION DEFAULT 0,
    AMT4                     DOUBLE PRECISION DEFAULT 0,
    AMT5                     DOUBLE PRECISION DEFAULT 0,
    AMT6                     DOUBLE PRECISION DEFAULT 0,
    AMT7                     DOUBLE PRECISION DEFAULT 0,
    AMT8                     DOUBLE PRECISION DEFAULT 0,
    AMT9                     DOUBLE PRECISION DEFAULT 0
);

CREATE TABLE P_TRDET (
    TRANKEY                  INTEGER NOT NULL,
    SLKEY                    INTEGER NOT NULL,
    PRODKEY                  INTEGER,
    QUANTITY                 DOUBLE PRECISION DEFAULT 0,
    PRICE                    DOUBLE PRECISION DEFAULT 0,
    DISC_PER                 DOUBLE PRECISION DEFAULT 0,
    DISC_AMOUNT              DOUBLE PRECISION DEFAULT 0
);

CREATE TABLE P_BTNITEMS (
    ITEM_ID                  INTEGER NOT NULL,
    PRODKEY                  INTEGER NOT NULL,
    CAT_ID                   SMALLINT NOT NULL
);

CREATE TABLE P_BTNCATEGORY (
    BTN1_CAPTION             VARCHAR(30),
    BTN2_CAPTION             VARCHAR(30),
    BTN3_CAPTION             VARCHAR(30),
    BTN4_CAPTION             VARCHAR(30),
    BTN5_CAPTION             VARCHAR(30),
    BTN1_IMAGE               BLOB SUB_TYPE 0,
    BTN2_IMAGE               BLOB SUB_TYPE 0,
    BTN3_IMAGE               BLOB SUB_TYPE 0,
    BTN4_IMAGE               BLOB SUB_TYPE 0,
    BTN5_IMAGE               BLOB SUB_TYPE 0
);

/* ====================================================================================================
   4. Views
   ==================================================================================================== */

/* Products with their category, manufacturer and units, prices of price types 1 (retail), 2 (wholesale)
   and 3 (dealer), costs and the stock of all locations. */
CREATE VIEW VI_I_PRODUCTS (
    PRODKEY, PRODCODE1, PRODCODE2, PRODCODE3, PRODCODE4, PRODCODE5, PRODDESC, PRODREMARKS, ADESC, ITEMTYPE,
    CATKEY, CATDESC, MANUFKEY, MANUFDESC, PUNITKEY, PUNIT, LUNITKEY, LOWERUNIT, LMFACTOR, STOCK, OPCOST, COST,
    RPRICE, WPRICE, DPRICE, MAXLEVEL, MINLEVEL, REORDLEVEL, NONSTOCK, ASSEMBLED, ISACTIVE, PACKING, BRAND,
    UF1CODE, UF2CODE, UF3CODE, UF4CODE, UF5CODE, TAX_CODE, OPDATE, EXPIRYDATE, SAC_CODE, PAC_CODE, IAC_CODE,
    STANDARD_COST, COSTING_METHOD, RESERVED_QTY, ONORDER_QTY)
AS
SELECT P.PRODKEY, P.PRODCODE1, P.PRODCODE2, P.PRODCODE3, P.PRODCODE4, P.PRODCODE5, P.PRODDESC, P.PRODREMARKS,
       P.ADESC,
       CAST(CASE P.ASSEMBLED WHEN 1 THEN 'Non Stock' WHEN 2 THEN 'Kit' WHEN 3 THEN 'Assembled'
            ELSE 'Stock' END AS VARCHAR(10)),
       P.CATKEY, C.CATDESC, P.MANUFKEY, F.MANUFDESC, P.PUNITKEY, PU.UNITDESC, P.LUNITKEY, LU.UNITDESC, P.LMFACTOR,
       (SELECT COALESCE(SUM(L.LPKGSTOCK), 0) FROM I_PRODLOC L WHERE L.PRODKEY = P.PRODKEY), P.LPKGOCOST,
       P.LPKGCOST,
       (SELECT PRICE FROM I_PRODPRICE R WHERE R.PRODKEY = P.PRODKEY AND R.PTYPEKEY = 1),
       (SELECT PRICE FROM I_PRODPRICE R WHERE R.PRODKEY = P.PRODKEY AND R.PTYPEKEY = 2),
       (SELECT PRICE FROM I_PRODPRICE R WHERE R.PRODKEY = P.PRODKEY AND R.PTYPEKEY = 3),
       P.MAXLEVEL, P.MINLEVEL, P.REORDLEVEL, P.NONSTOCK, P.ASSEMBLED, P.ISACTIVE, P.PACKING, P.BRAND, P.UF1CODE,
       P.UF2CODE, P.UF3CODE, P.UF4CODE, P.UF5CODE, P.TAX_CODE, P.OPDATE, P.EXPIRYDATE, P.SAC_CODE, P.PAC_CODE,
       P.IAC_CODE, P.STANDARD_COST, P.COSTING_METHOD, P.RESERVED_QTY, P.ONORDER_QTY
FROM I_PRODUCT P
LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY
LEFT JOIN I_MANUF F ON F.MANUFKEY = P.MANUFKEY
LEFT JOIN I_UNIT PU ON PU.UNITKEY = P.PUNITKEY
LEFT JOIN I_UNIT LU ON LU.UNITKEY = P.LUNITKEY;

/* Products with their lowest unit, stock levels, total stock, category and manufacturer. */
CREATE VIEW VI_I_PRODLIST (
    PRODKEY, PRODCODE1, PRODCODE2, PRODCODE3, PRODCODE4, PRODCODE5, PRODDESC, CATKEY, CATDESC, MANUFKEY,
    MANUFDESC, LUNITKEY, UNITDESC, LMFACTOR, STOCK, MAXLEVEL, MINLEVEL, REORDERLEVEL, LPKGCOST, ISACTIVE)
AS
SELECT P.PRODKEY, P.PRODCODE1, P.PRODCODE2, P.PRODCODE3, P.PRODCODE4, P.PRODCODE5, P.PRODDESC, P.CATKEY,
       C.CATDESC, P.MANUFKEY, F.MANUFDESC, P.LUNITKEY, U.UNITDESC, P.LMFACTOR,
       (SELECT COALESCE(SUM(L.LPKGSTOCK), 0) FROM I_PRODLOC L WHERE L.PRODKEY = P.PRODKEY), P.MAXLEVEL,
       P.MINLEVEL, P.REORDLEVEL, P.LPKGCOST, P.ISACTIVE
FROM I_PRODUCT P
LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY
LEFT JOIN I_MANUF F ON F.MANUFKEY = P.MANUFKEY
LEFT JOIN I_UNIT U ON U.UNITKEY = P.LUNITKEY;

/* Products with each of their suppliers. */
CREATE VIEW VI_I_PRODLIST_VENDOR (
    PRODKEY, PRODCODE1, PRODDESC, UNITDESC, STOCK, CATKEY, CATDESC, MANUFKEY, MANUFDESC, ACCODE, ACNAME, PRICE)
AS
SELECT L.PRODKEY, L.PRODCODE1, L.PRODDESC, L.UNITDESC, L.STOCK, L.CATKEY, L.CATDESC, L.MANUFKEY, L.MANUFDESC,
       S.AC_CODE, M.AC_NAME, S.PRICE
FROM VI_I_PRODLIST L
JOIN I_PRODSUP S ON S.PRODKEY = L.PRODKEY
LEFT JOIN ACMASTER M ON M.AC_CODE = S.AC_CODE;

/* One row per product and price type, with the product's first supplier, stock and current cost. */
CREATE VIEW VI_I_PRICELIST (
    PRODKEY, PRODCODE1, PRODCODE2, PRODCODE3, PRODCODE4, PRODCODE5, PRODDESC, CATKEY, CATDESC, MANUFKEY,
    UNITDESC, PTYPEKEY, PTYPEDESC, ACCODE, ACNAME, PRICE, LPKGSTOCK, LPKGCOST)
AS
SELECT P.PRODKEY, P.PRODCODE1, P.PRODCODE2, P.PRODCODE3, P.PRODCODE4, P.PRODCODE5, P.PRODDESC, P.CATKEY,
       C.CATDESC, P.MANUFKEY, U.UNITDESC, R.PTYPEKEY, T.PTYPEDESC, S.AC_CODE, M.AC_NAME, R.PRICE,
       (SELECT COALESCE(SUM(L.LPKGSTOCK), 0) FROM I_PRODLOC L WHERE L.PRODKEY = P.PRODKEY), P.LPKGCOST
FROM I_PRODUCT P
JOIN I_PRODPRICE R ON R.PRODKEY = P.PRODKEY
LEFT JOIN I_PRICETYPE T ON T.PTYPEKEY = R.PTYPEKEY
LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY
LEFT JOIN I_UNIT U ON U.UNITKEY = P.LUNITKEY
LEFT JOIN I_PRODSUP S ON S.PRODKEY = P.PRODKEY
     AND S.AC_CODE = (SELECT MIN(S2.AC_CODE) FROM I_PRODSUP S2 WHERE S2.PRODKEY = P.PRODKEY)
     AND S.UNITKEY = (SELECT MIN(S3.UNITKEY) FROM I_PRODSUP S3 WHERE S3.PRODKEY = P.PRODKEY
                      AND S3.AC_CODE = S.AC_CODE)
LEFT JOIN ACMASTER M ON M.AC_CODE = S.AC_CODE;

/* Every stock-ledger row with the product's running stock (all locations) up to and including its moment. */
CREATE VIEW VI_I_TRANSPROD (
    PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, SERIAL_NO, VOUCHER_DATE, VOUCHER_NO, AC_CODE, QUANTITY, PRICE, AVGCOST,
    STOCK)
AS
SELECT T.PRODKEY, T.LOCKEY, T.TRAN_CODE, T.TRAN_NO, T.SERIAL_NO, T.VOUCHER_DATE, T.VOUCHER_NO, T.AC_CODE,
       T.QUANTITY, T.PRICE, T.AVGCOST,
       (SELECT COALESCE(SUM(R.QUANTITY), 0) FROM I_TRANSPROD R
        WHERE R.PRODKEY = T.PRODKEY AND R.VOUCHER_DATE <= T.VOUCHER_DATE)
FROM I_TRANSPROD T;

/* ====================================================================================================
   5. Primary keys and indexes
   ==================================================================================================== */

ALTER TABLE I_PRODUCT ADD CONSTRAINT I_PRODUCTPRIMARYKEY PRIMARY KEY (PRODKEY);
ALTER TABLE I_PRODLOC ADD CONSTRAINT I_PRODLOCPRIMARYKEY PRIMARY KEY (PRODKEY, LOCKEY);
ALTER TABLE I_TRANSPROD ADD CONSTRAINT I_TRANSPRODPRIMARYKEY PRIMARY KEY (PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, SERIAL_NO);
ALTER TABLE I_PRODBIN ADD CONSTRAINT I_PRODBINPRIMARYKEY PRIMARY KEY (PRODKEY, LOCKEY, BINKEY);
ALTER TABLE I_PRODPRICE ADD CONSTRAINT I_PRODPRICEPRIMARYKEY PRIMARY KEY (PRODKEY, PTYPEKEY);
ALTER TABLE I_PRODCUST ADD CONSTRAINT I_PRODCUSTPRIMARYKEY PRIMARY KEY (PRODKEY, AC_CODE, UNITKEY);
ALTER TABLE I_PRODSUP ADD CONSTRAINT I_PRODSUPPRIMARYKEY PRIMARY KEY (PRODKEY, AC_CODE);
ALTER TABLE I_PRODASM ADD CONSTRAINT I_PRODASMPRIMARYKEY PRIMARY KEY (PRODKEY, ASMKEY, RELPRODKEY);
ALTER TABLE I_PRODCOST ADD CONSTRAINT I_PRODCOSTPRIMARYKEY PRIMARY KEY (PRODKEY, COST_DATE);
ALTER TABLE I_PRODIMAGE ADD CONSTRAINT I_PRODIMAGEPRIMARYKEY PRIMARY KEY (PRODKEY);
ALTER TABLE I_PRODLABRATE ADD CONSTRAINT I_PRODLABRATEPRIMARYKEY PRIMARY KEY (PRODKEY, LCATKEY);
ALTER TABLE I_CATEGORY ADD CONSTRAINT I_CATEGORYPRIMARYKEY PRIMARY KEY (CATKEY);
ALTER TABLE I_UNIT ADD CONSTRAINT I_UNITPRIMARYKEY PRIMARY KEY (UNITKEY);
ALTER TABLE I_MANUF ADD CONSTRAINT I_MANUFPRIMARYKEY PRIMARY KEY (MANUFKEY);
ALTER TABLE I_LOCATION ADD CONSTRAINT I_LOCATIONPRIMARYKEY PRIMARY KEY (LOCKEY);
ALTER TABLE I_BIN ADD CONSTRAINT I_BINPRIMARYKEY PRIMARY KEY (BINKEY);
ALTER TABLE I_PRICETYPE ADD CONSTRAINT I_PRICETYPEPRIMARYKEY PRIMARY KEY (PTYPEKEY);
ALTER TABLE I_CHARGES ADD CONSTRAINT I_CHARGESPRIMARYKEY PRIMARY KEY (CHARGEKEY);
ALTER TABLE I_LABRATE ADD CONSTRAINT I_LABRATEPRIMARYKEY PRIMARY KEY (LCATKEY);
ALTER TABLE I_PAYTYPEPOS ADD CONSTRAINT I_PAYTYPEPOSPRIMARYKEY PRIMARY KEY (PAYKEY);
ALTER TABLE I_POSBTNS ADD CONSTRAINT I_POSBTNSPRIMARYKEY PRIMARY KEY (BTN_ID);
ALTER TABLE I_QUOTEMAS ADD CONSTRAINT I_QUOTEMASPRIMARYKEY PRIMARY KEY (QUOTEKEY);
ALTER TABLE I_QUOTEDET ADD CONSTRAINT I_QUOTEDETPRIMARYKEY PRIMARY KEY (QUOTEKEY, SLKEY);
ALTER TABLE I_QUOTEACC ADD CONSTRAINT I_QUOTEACCPRIMARYKEY PRIMARY KEY (QUOTEKEY, SLKEY, CHARGEKEY);
ALTER TABLE I_DOMAS ADD CONSTRAINT I_DOMASPRIMARYKEY PRIMARY KEY (DOKEY);
ALTER TABLE I_DODET ADD CONSTRAINT I_DODETPRIMARYKEY PRIMARY KEY (DOKEY, SLKEY);
ALTER TABLE I_DOACC ADD CONSTRAINT I_DOACCPRIMARYKEY PRIMARY KEY (DOKEY, SLKEY, CHARGEKEY);
ALTER TABLE I_DORETMAS ADD CONSTRAINT I_DORETMASPRIMARYKEY PRIMARY KEY (DORETKEY);
ALTER TABLE I_DORETDET ADD CONSTRAINT I_DORETDETPRIMARYKEY PRIMARY KEY (DORETKEY, SLKEY);
ALTER TABLE I_INVMAS ADD CONSTRAINT I_INVMASPRIMARYKEY PRIMARY KEY (INVKEY);
ALTER TABLE I_INVDET ADD CONSTRAINT I_INVDETPRIMARYKEY PRIMARY KEY (INVKEY, SLKEY);
ALTER TABLE I_INVACC ADD CONSTRAINT I_INVACCPRIMARYKEY PRIMARY KEY (INVKEY, SLKEY, CHARGEKEY);
ALTER TABLE I_INVDETSLNO ADD CONSTRAINT I_INVDETSLNOPRIMARYKEY PRIMARY KEY (INVKEY, SLKEY, PRODKEY, SNO);
ALTER TABLE I_INVPOS ADD CONSTRAINT I_INVPOSPRIMARYKEY PRIMARY KEY (INVKEY, PAYKEY);
ALTER TABLE I_SRMAS ADD CONSTRAINT I_SRMASPRIMARYKEY PRIMARY KEY (SRKEY);
ALTER TABLE I_SRDET ADD CONSTRAINT I_SRDETPRIMARYKEY PRIMARY KEY (SRKEY, SLKEY);
ALTER TABLE I_SRACC ADD CONSTRAINT I_SRACCPRIMARYKEY PRIMARY KEY (SRKEY, SLKEY, CHARGEKEY);
ALTER TABLE I_POSMAS ADD CONSTRAINT I_POSMASPRIMARYKEY PRIMARY KEY (POSKEY);
ALTER TABLE I_POSDET ADD CONSTRAINT I_POSDETPRIMARYKEY PRIMARY KEY (POSKEY, SLKEY);
ALTER TABLE I_POMAS ADD CONSTRAINT I_POMASPRIMARYKEY PRIMARY KEY (POKEY);
ALTER TABLE I_PODET ADD CONSTRAINT I_PODETPRIMARYKEY PRIMARY KEY (POKEY, SLKEY);
ALTER TABLE I_POACC ADD CONSTRAINT I_POACCPRIMARYKEY PRIMARY KEY (POKEY, SLKEY, CHARGEKEY);
ALTER TABLE I_GRVMAS ADD CONSTRAINT I_GRVMASPRIMARYKEY PRIMARY KEY (GRVKEY);
ALTER TABLE I_GRVDET ADD CONSTRAINT I_GRVDETPRIMARYKEY PRIMARY KEY (GRVKEY, SLKEY);
ALTER TABLE I_GRVRETMAS ADD CONSTRAINT I_GRVRETMASPRIMARYKEY PRIMARY KEY (GRVRETKEY);
ALTER TABLE I_GRVRETDET ADD CONSTRAINT I_GRVRETDETPRIMARYKEY PRIMARY KEY (GRVRETKEY, SLKEY);
ALTER TABLE I_PCHMAS ADD CONSTRAINT I_PCHMASPRIMARYKEY PRIMARY KEY (PCHKEY);
ALTER TABLE I_PCHDET ADD CONSTRAINT I_PCHDETPRIMARYKEY PRIMARY KEY (PCHKEY, SLKEY);
ALTER TABLE I_PCHAMT ADD CONSTRAINT I_PCHAMTPRIMARYKEY PRIMARY KEY (PCHKEY, SLKEY, CHARGEKEY);
ALTER TABLE I_PRMAS ADD CONSTRAINT I_PRMASPRIMARYKEY PRIMARY KEY (PRKEY);
ALTER TABLE I_PRDET ADD CONSTRAINT I_PRDETPRIMARYKEY PRIMARY KEY (PRKEY, SLKEY);
ALTER TABLE I_PRAMT ADD CONSTRAINT I_PRAMTPRIMARYKEY PRIMARY KEY (PRKEY, SLKEY, CHARGEKEY);
ALTER TABLE I_COST ADD CONSTRAINT I_COSTPRIMARYKEY PRIMARY KEY (COSTKEY);
ALTER TABLE I_COSTDET ADD CONSTRAINT I_COSTDETPRIMARYKEY PRIMARY KEY (COSTKEY, SLKEY);
ALTER TABLE I_COSTDETAMT ADD CONSTRAINT I_COSTDETAMTPRIMARYKEY PRIMARY KEY (COSTKEY, SLKEY);
ALTER TABLE I_TRMAS ADD CONSTRAINT I_TRMASPRIMARYKEY PRIMARY KEY (TRKEY);
ALTER TABLE I_TRDET ADD CONSTRAINT I_TRDETPRIMARYKEY PRIMARY KEY (TRKEY, SLKEY);
ALTER TABLE I_ADJMAS ADD CONSTRAINT I_ADJMASPRIMARYKEY PRIMARY KEY (ADJKEY);
ALTER TABLE I_ADJDET ADD CONSTRAINT I_ADJDETPRIMARYKEY PRIMARY KEY (ADJKEY, SLKEY);
ALTER TABLE I_ASMMAS ADD CONSTRAINT I_ASMMASPRIMARYKEY PRIMARY KEY (ASMKEY);
ALTER TABLE I_ASMDET ADD CONSTRAINT I_ASMDETPRIMARYKEY PRIMARY KEY (ASMKEY, SLKEY);
ALTER TABLE I_ASMITEMS ADD CONSTRAINT I_ASMITEMSPRIMARYKEY PRIMARY KEY (ASMKEY, SLKEY, SUBKEY);
ALTER TABLE I_ADDLNARR ADD CONSTRAINT I_ADDLNARRPRIMARYKEY PRIMARY KEY (TRAN_CODE, TRAN_KEY);
ALTER TABLE I_SALES_ANLZ ADD CONSTRAINT I_SALES_ANLZPRIMARYKEY PRIMARY KEY (CATEGORY, PRODCODE);
ALTER TABLE I_POSSHIFT ADD CONSTRAINT I_POSSHIFTPRIMARYKEY PRIMARY KEY (SHIFT_ID);
ALTER TABLE P_TRMAS ADD CONSTRAINT P_TRMASPRIMARYKEY PRIMARY KEY (TRANKEY);
ALTER TABLE P_TRDET ADD CONSTRAINT P_TRDETPRIMARYKEY PRIMARY KEY (TRANKEY, SLKEY);
ALTER TABLE P_BTNITEMS ADD CONSTRAINT P_BTNITEMSPRIMARYKEY PRIMARY KEY (ITEM_ID);
CREATE UNIQUE INDEX UI_PRODUCT ON I_PRODUCT (PRODCODE1);
CREATE INDEX I_PRODUCT_IDX1 ON I_PRODUCT (CATKEY, PRODKEY);
/* The product search in the order of the description, rows of one description by key. */
CREATE INDEX I_PRODUCT_IDX2 ON I_PRODUCT (PRODDESC, PRODKEY);
CREATE INDEX I_TRANSPROD_IDX1 ON I_TRANSPROD (PRODKEY, VOUCHER_DATE);
CREATE UNIQUE INDEX UI_PRODSUP ON I_PRODSUP (PRODKEY, AC_CODE, UNITKEY);
CREATE INDEX I_CATEGORY_IDX1 ON I_CATEGORY (CATDESC);
CREATE UNIQUE INDEX UI_UNIT ON I_UNIT (UNITDESC);
CREATE UNIQUE INDEX UI_LOCATION ON I_LOCATION (LOCCODE);
CREATE UNIQUE INDEX UI_BIN ON I_BIN (BINCODE);
CREATE UNIQUE INDEX UI_LABRATE ON I_LABRATE (LCATCODE);
CREATE UNIQUE INDEX UI_POSBTNS ON I_POSBTNS (POS_CAT, BUTTON_NO);
CREATE UNIQUE INDEX UI_QUOTEMAS ON I_QUOTEMAS (FIN_YR_CODE, TRAN_CODE, QUOTENO);
CREATE INDEX I_QUOTEMAS_IDX1 ON I_QUOTEMAS (QUOTEDATE);
CREATE INDEX I_QUOTEDET_IDX1 ON I_QUOTEDET (PRODKEY);
CREATE UNIQUE INDEX UI_DOMAS ON I_DOMAS (DONO, TRAN_CODE, FIN_YR_CODE);
CREATE INDEX I_DOMAS_IDX1 ON I_DOMAS (AC_CODE);
CREATE INDEX I_DODET_IDX1 ON I_DODET (PRODKEY);
CREATE INDEX I_DODET_IDX2 ON I_DODET (DOKEY, SLKEY, PRODKEY);
CREATE UNIQUE INDEX UI_DORETMAS ON I_DORETMAS (DORETNO, TRAN_CODE, FIN_YR_CODE);
CREATE INDEX I_DORETMAS_IDX1 ON I_DORETMAS (AC_CODE);
CREATE INDEX I_DORETDET_IDX1 ON I_DORETDET (PRODKEY);
CREATE UNIQUE INDEX UI_INVMAS ON I_INVMAS (FIN_YR_CODE, TRAN_CODE, INVNO);
CREATE INDEX I_INVMAS_IDX1 ON I_INVMAS (AC_CODE);
CREATE INDEX I_INVMAS_IDX2 ON I_INVMAS (INVDATE);
CREATE INDEX I_INVMAS_IDX3 ON I_INVMAS (TRAN_CODE, INVKEY);
CREATE INDEX I_INVDET_IDX1 ON I_INVDET (PRODKEY);
CREATE INDEX I_INVDET_IDX2 ON I_INVDET (DOKEY, DOSLKEY, PRODKEY);
CREATE INDEX I_INVPOS_IDX1 ON I_INVPOS (AC_CODE);
CREATE UNIQUE INDEX UI_SRMAS ON I_SRMAS (FIN_YR_CODE, TRAN_CODE, SRNO);
CREATE INDEX I_SRMAS_IDX1 ON I_SRMAS (AC_CODE);
CREATE INDEX I_SRMAS_IDX2 ON I_SRMAS (SRDATE);
CREATE INDEX I_SRDET_IDX1 ON I_SRDET (PRODKEY);
CREATE UNIQUE INDEX UI_POMAS ON I_POMAS (FIN_YR_CODE, TRAN_CODE, PONO);
CREATE INDEX I_POMAS_IDX1 ON I_POMAS (AC_CODE);
CREATE INDEX I_POMAS_IDX2 ON I_POMAS (PODATE);
CREATE INDEX I_PODET_IDX1 ON I_PODET (PRODKEY);
CREATE UNIQUE INDEX UI_GRVMAS ON I_GRVMAS (GRVNO, TRAN_CODE, FIN_YR_CODE);
CREATE INDEX I_GRVMAS_IDX1 ON I_GRVMAS (AC_CODE);
CREATE INDEX I_GRVDET_IDX1 ON I_GRVDET (PRODKEY);
CREATE UNIQUE INDEX UI_GRVRETMAS ON I_GRVRETMAS (GRVRETNO, TRAN_CODE, FIN_YR_CODE);
CREATE INDEX I_GRVRETMAS_IDX1 ON I_GRVRETMAS (AC_CODE);
CREATE INDEX I_GRVRETDET_IDX1 ON I_GRVRETDET (PRODKEY);
CREATE UNIQUE INDEX UI_PCHMAS ON I_PCHMAS (FIN_YR_CODE, TRAN_CODE, PCHNO);
CREATE INDEX I_PCHMAS_IDX1 ON I_PCHMAS (AC_CODE);
CREATE INDEX I_PCHMAS_IDX2 ON I_PCHMAS (PCHDATE);
CREATE INDEX I_PCHDET_IDX1 ON I_PCHDET (PRODKEY);
CREATE UNIQUE INDEX UI_PRMAS ON I_PRMAS (FIN_YR_CODE, TRAN_CODE, PRNO);
CREATE INDEX I_PRMAS_IDX1 ON I_PRMAS (AC_CODE);
CREATE INDEX I_PRMAS_IDX2 ON I_PRMAS (PRDATE);
CREATE INDEX I_PRDET_IDX1 ON I_PRDET (PRODKEY);
CREATE INDEX I_COST_IDX1 ON I_COST (AC_CODE);
CREATE INDEX I_COSTDET_IDX1 ON I_COSTDET (AC_CODE);
CREATE INDEX I_COSTDETAMT_IDX1 ON I_COSTDETAMT (AC_CODE);
CREATE UNIQUE INDEX UI_TRMAS ON I_TRMAS (FIN_YR_CODE, TRAN_CODE, TRNO);
CREATE INDEX I_TRMAS_IDX1 ON I_TRMAS (AC_CODE);
CREATE INDEX I_TRMAS_IDX2 ON I_TRMAS (TRDATE);
CREATE INDEX I_TRDET_IDX1 ON I_TRDET (PRODKEY);
CREATE INDEX I_ADJMAS_IDX1 ON I_ADJMAS (FIN_YR_CODE, TRAN_CODE, VOUCHER_NO);
CREATE UNIQUE INDEX UI_ADJMAS ON I_ADJMAS (FIN_YR_CODE, TRAN_CODE, ADJNO);
CREATE UNIQUE INDEX UI_ASMMAS ON I_ASMMAS (FIN_YR_CODE, ASMNO);
CREATE INDEX I_ADJDET_IDX1 ON I_ADJDET (PRODKEY);
CREATE INDEX I_ASMDET_IDX1 ON I_ASMDET (PRODKEY);
CREATE INDEX I_PCHCOS_IDX1 ON I_PCHCOS (PRODKEY, LOCKEY, VCHDATE);
CREATE INDEX I_POSSHIFT_IDX1 ON I_POSSHIFT (USERID);
CREATE INDEX P_TRDET_IDX1 ON P_TRDET (PRODKEY);
CREATE INDEX P_BTNITEMS_IDX1 ON P_BTNITEMS (CAT_ID);
COMMIT;

/* ====================================================================================================
   6. Triggers
   ==================================================================================================== */

/* (none yet) */

/* ====================================================================================================
   7. Procedure bodies
   ==================================================================================================== */

/* (none yet) */

COMMIT;

/* ====================================================================================================
   Stock engine: stock ledger and average cost, posting of inventory documents, order and reservation
   quantities, consignment costing.

   Units. Every stock quantity outside a document line is in the product's base unit: I_TRANSPROD.QUANTITY,
   I_PRODLOC.LPKGSTOCK, I_PRODUCT.LPKGSTOCK, RESERVED_QTY and ONORDER_QTY, I_QUOTEDET.ISSUEDQUANTITY,
   I_DODET.INVQUANTITY, I_GRVDET.PCHQUANTITY and the returned quantities I_INVDET.RETQUANTITY and
   I_PCHDET.RETQUANTITY. A line's base quantity is its QUANTITY times the LMFACTOR of its unit
   (FUNC_LMFACTOR); an unknown unit or a factor of 0 counts as 1, so a quantity is never lost and a price is
   never divided by zero.

   Stock columns. I_PRODLOC.LPKGSTOCK and I_PRODUCT.LPKGSTOCK follow every write to I_TRANSPROD through
   TRIG_TRANSPROD_STOCK (relative updates), so a posting costs time in the rows it writes and the later rows
   it re-averages, never in the length of a product's history. The stock a purchase blends with (the stock
   before its moment) is therefore the product's total less its rows from that moment on.
   PROC_UPDATEPRODMASTER recomputes the columns from the ledger for the rebuild.

   Plans. A connection compiles these procedures once, often while the tables are still small, so no
   statement may rely on table statistics: a condition that would let the optimizer read a whole index range
   into a bitmap (every row of a product, a code or a source key across the history) is written as an
   expression ("PRODKEY + 0", "QUOTEKEY + 0 > 0"), and a document's lines are joined to their products by
   LEFT JOIN so that the lines lead. A posting reads the rows of its own documents and the later rows of
   its products, nothing more.

   Ordering stamps. Purchases, adjustments and goods received of one product and day are stamped into
   their hour band one minute apart (00:00:01, 00:01:01 ...), then one millisecond apart, each after the
   latest stamp of another document of the same kind; a re-posted document keeps its stamp. Stamps of one
   kind therefore never tie.
   ==================================================================================================== */

CREATE GLOBAL TEMPORARY TABLE I_STOCK_TOUCHED (
    PRODKEY                  INTEGER NOT NULL,
    LOCKEY                   INTEGER NOT NULL,
    START_DATE               TIMESTAMP,
    STOCK_BEFORE             DOUBLE PRECISION,
    CONSTRAINT I_STOCK_TOUCHEDPRIMARYKEY PRIMARY KEY (PRODKEY, LOCKEY)
) ON COMMIT DELETE ROWS;

CREATE EXCEPTION E_CONSCOST 'Consignment costing failed';

/* Latest row before a moment, without a sort: PROC_IV_LASTAVG and the master refresh walk this index. */
CREATE DESCENDING INDEX I_TRANSPROD_IDX2 ON I_TRANSPROD (PRODKEY, VOUCHER_DATE, TRAN_NO, SERIAL_NO);
CREATE INDEX I_TRANSPROD_IDX3 ON I_TRANSPROD (TRAN_CODE, TRAN_NO);
CREATE INDEX I_INVDET_IDX3 ON I_INVDET (QUOTEKEY, QUOTESLKEY);
CREATE INDEX I_DODET_IDX3 ON I_DODET (QUOTEKEY, QUOTESLKEY);
CREATE INDEX I_PCHDET_IDX2 ON I_PCHDET (GRVKEY, GRVSLKEY);
CREATE INDEX I_PCHMAS_IDX3 ON I_PCHMAS (CONSNO);
CREATE INDEX I_COST_IDX2 ON I_COST (CONSNO);
CREATE INDEX I_SRDET_IDX2 ON I_SRDET (INVKEY, INVSLKEY);
CREATE INDEX I_PRDET_IDX2 ON I_PRDET (PCHKEY, PCHSLKEY);
COMMIT;

SET TERM ^ ;

CREATE FUNCTION FUNC_LMFACTOR (AUNITKEY INTEGER) RETURNS DOUBLE PRECISION
AS
DECLARE VARIABLE F DOUBLE PRECISION;
BEGIN
  SELECT LMFACTOR FROM I_UNIT WHERE UNITKEY = :AUNITKEY INTO :F;
  IF (F IS NULL OR F = 0) THEN F = 1;
  RETURN F;
END^

CREATE FUNCTION FUNC_TAXPERC (ATAX_CODE VARCHAR(5)) RETURNS DOUBLE PRECISION
AS
DECLARE VARIABLE P DOUBLE PRECISION;
BEGIN
  SELECT TAX_PERC FROM TAX WHERE TAX_CODE = :ATAX_CODE INTO :P;
  RETURN COALESCE(P, 0);
END^

/* Decimals of the company's base currency (2 when unknown). */
CREATE FUNCTION FUNC_BASEDECIMALS RETURNS INTEGER
AS
DECLARE VARIABLE D INTEGER;
BEGIN
  SELECT FIRST 1 C.DECIMALS FROM COMPANY M JOIN CURRENCY C ON C.CURRENCY_CODE = M.BC_CODE INTO :D;
  RETURN COALESCE(D, 2);
END^

/* Decimals of currency ACUR; the base currency's when it has none or is not known. */
CREATE FUNCTION FUNC_CURDECIMALS (ACUR VARCHAR(4)) RETURNS INTEGER
AS
DECLARE VARIABLE D INTEGER;
BEGIN
  SELECT DECIMALS FROM CURRENCY WHERE CURRENCY_CODE = :ACUR INTO :D;
  RETURN COALESCE(D, FUNC_BASEDECIMALS());
END^

/* AVGCOST of the product's latest ledger row before ALIMIT that is not a row of document ATRAN_CODE/ATRAN_NO;
   FOUND 0 when there is none. */
CREATE PROCEDURE PROC_IV_LASTAVG (APRODKEY INTEGER, ALIMIT TIMESTAMP, ATRAN_CODE INTEGER, ATRAN_NO INTEGER)
RETURNS (AVGCOST DOUBLE PRECISION, FOUND SMALLINT)
AS
BEGIN
  FOUND = 0;
  AVGCOST = NULL;
  SELECT FIRST 1 AVGCOST, 1 FROM I_TRANSPROD
  WHERE PRODKEY = :APRODKEY AND VOUCHER_DATE < :ALIMIT
    AND NOT (TRAN_CODE = :ATRAN_CODE AND TRAN_NO = :ATRAN_NO)
  ORDER BY PRODKEY DESC, VOUCHER_DATE DESC, TRAN_NO DESC, SERIAL_NO DESC
  INTO :AVGCOST, :FOUND;
END^

CREATE PROCEDURE PROC_GETAVGCOST (PRODKEY INTEGER, VOUCHER_DATE TIMESTAMP, TRAN_CODE INTEGER, TRAN_NO INTEGER)
RETURNS (AVGCOST DOUBLE PRECISION)
AS
DECLARE VARIABLE METHOD INTEGER;
DECLARE VARIABLE LCOST DOUBLE PRECISION;
DECLARE VARIABLE A DOUBLE PRECISION;
DECLARE VARIABLE F SMALLINT;
DECLARE VARIABLE D DATE;
BEGIN
  AVGCOST = 0;
  D = CAST(:VOUCHER_DATE AS DATE);
  SELECT COSTING_METHOD, LPKGCOST FROM I_PRODUCT WHERE PRODKEY = :PRODKEY INTO :METHOD, :LCOST;
  IF (METHOD = 1) THEN
    SELECT FIRST 1 COST FROM I_PRODCOST WHERE PRODKEY = :PRODKEY AND COST_DATE <= :D
    ORDER BY COST_DATE DESC INTO :AVGCOST;
  ELSE
  BEGIN
    /* The row before the day + 02:00 outside the document wins; only when there is none does a date without
       a document fall back to the latest row of the whole day. */
    EXECUTE PROCEDURE PROC_IV_LASTAVG(:PRODKEY, DATEADD(2 HOUR TO CAST(:D AS TIMESTAMP)), :TRAN_CODE, :TRAN_NO)
      RETURNING_VALUES :A, :F;
    IF (F = 1) THEN AVGCOST = A;
    ELSE IF (TRAN_CODE = 0 AND TRAN_NO = 0) THEN
    BEGIN
      EXECUTE PROCEDURE PROC_IV_LASTAVG(:PRODKEY, DATEADD(1 DAY TO CAST(:D AS TIMESTAMP)), -1, -1)
        RETURNING_VALUES :A, :F;
      IF (F = 1) THEN AVGCOST = A;
    END
  END
  IF (AVGCOST IS NULL OR AVGCOST = 0) THEN AVGCOST = COALESCE(LCOST, 0);
  SUSPEND;
END^

/* The cost a purchase blends with: the average just before its own stamp (the day's earlier purchases
   count, its later ones do not), else as PROC_GETAVGCOST falls back. */
CREATE PROCEDURE PROC_IV_COSTBEFORE (APRODKEY INTEGER, ASTAMP TIMESTAMP, ATRAN_CODE INTEGER, ATRAN_NO INTEGER)
RETURNS (AVGCOST DOUBLE PRECISION)
AS
DECLARE VARIABLE METHOD INTEGER;
DECLARE VARIABLE LCOST DOUBLE PRECISION;
DECLARE VARIABLE F SMALLINT;
BEGIN
  SELECT COSTING_METHOD, LPKGCOST FROM I_PRODUCT WHERE PRODKEY = :APRODKEY INTO :METHOD, :LCOST;
  IF (METHOD = 1) THEN
    SELECT AVGCOST FROM PROC_GETAVGCOST(:APRODKEY, :ASTAMP, :ATRAN_CODE, :ATRAN_NO) INTO :AVGCOST;
  ELSE
  BEGIN
    EXECUTE PROCEDURE PROC_IV_LASTAVG(:APRODKEY, :ASTAMP, :ATRAN_CODE, :ATRAN_NO) RETURNING_VALUES :AVGCOST, :F;
    IF (AVGCOST IS NULL OR AVGCOST = 0) THEN AVGCOST = COALESCE(LCOST, 0);
  END
END^

/* The average cost of a product after a ledger row of document ACODE/ANO at ASTAMP that moves AQ (signed) at
   APRICE, AQB being the stock strictly before ASTAMP: an opening row sets it, a purchase blends with the
   stock before it when there is any, every other row carries the average of its moment. The kinds that move
   stock at cost take that average as their price. */
CREATE PROCEDURE PROC_IV_AVERAGE (APRODKEY INTEGER, AASM SMALLINT, ACODE INTEGER, ANO INTEGER, ASTAMP TIMESTAMP,
    AQ DOUBLE PRECISION, APRICE DOUBLE PRECISION, AQB DOUBLE PRECISION)
RETURNS (AVGC DOUBLE PRECISION, NEWPRICE DOUBLE PRECISION)
AS
DECLARE VARIABLE A DOUBLE PRECISION;
BEGIN
  IF (ACODE = 0) THEN
    AVGC = APRICE;
  ELSE IF (AASM = 3 OR ACODE <> 2) THEN
    SELECT AVGCOST FROM PROC_GETAVGCOST(:APRODKEY, :ASTAMP, :ACODE, :ANO) INTO :AVGC;
  ELSE
  BEGIN
    EXECUTE PROCEDURE PROC_IV_COSTBEFORE(:APRODKEY, :ASTAMP, :ACODE, :ANO) RETURNING_VALUES :A;
    IF (AQB <= 0) THEN
      AVGC = APRICE;
    ELSE IF (AQB + AQ > 0) THEN
      AVGC = (AQB * COALESCE(A, 0) + AQ * COALESCE(APRICE, 0)) / (AQ + AQB);
    ELSE
      AVGC = A;
  END
  AVGC = COALESCE(AVGC, 0);
  NEWPRICE = IIF(ACODE IN (10, 19, 36, 37, 40, 41), AVGC, APRICE);
END^

/* VOUCHER_DATE of a ledger row: the document date plus the time of day that orders the rows of one day. */
CREATE PROCEDURE PROC_IV_STAMP (APRODKEY INTEGER, ATRAN_CODE INTEGER, ATRAN_NO INTEGER, AVOUCHER_DATE TIMESTAMP,
                                ATRAN_DATE TIMESTAMP)
RETURNS (STAMP TIMESTAMP)
AS
DECLARE VARIABLE D TIMESTAMP;
DECLARE VARIABLE BAND_START TIMESTAMP;
DECLARE VARIABLE BAND_END TIMESTAMP;
DECLARE VARIABLE LAST_STAMP TIMESTAMP;
DECLARE VARIABLE Y INTEGER;
DECLARE VARIABLE M INTEGER;
BEGIN
  D = CAST(CAST(AVOUCHER_DATE AS DATE) AS TIMESTAMP);
  IF (ATRAN_CODE = 0) THEN
  BEGIN
    SELECT START_YEAR, START_MONTH FROM FINYEAR WHERE FIN_YR_CODE = 1 INTO :Y, :M;
    IF (Y IS NULL OR M IS NULL) THEN
      STAMP = D;
    ELSE
      STAMP = CAST(LPAD(Y, 4, '0') || '-' || LPAD(M, 2, '0') || '-01' AS TIMESTAMP);
    EXIT;
  END
  IF (ATRAN_CODE NOT IN (2, 41, 36)) THEN
  BEGIN
    STAMP = CAST(AVOUCHER_DATE AS DATE) + CAST(COALESCE(ATRAN_DATE, CURRENT_TIMESTAMP) AS TIME);
    EXIT;
  END
  IF (ATRAN_CODE = 2) THEN
    BAND_START = DATEADD(1 SECOND TO D);
  ELSE IF (ATRAN_CODE = 41) THEN
    BAND_START = DATEADD(3601 SECOND TO D);
  ELSE
    BAND_START = DATEADD(7200 SECOND TO D);
  BAND_END = DATEADD(EXTRACT(HOUR FROM BAND_START) + 1 HOUR TO D);

  STAMP = NULL;
  SELECT FIRST 1 VOUCHER_DATE FROM I_TRANSPROD
  WHERE TRAN_CODE = :ATRAN_CODE AND TRAN_NO = :ATRAN_NO AND PRODKEY = :APRODKEY
    AND VOUCHER_DATE >= :BAND_START AND VOUCHER_DATE < :BAND_END
  INTO :STAMP;
  IF (STAMP IS NOT NULL) THEN EXIT;

  LAST_STAMP = NULL;
  SELECT FIRST 1 VOUCHER_DATE FROM I_TRANSPROD
  WHERE PRODKEY = :APRODKEY AND VOUCHER_DATE >= :BAND_START AND VOUCHER_DATE < :BAND_END
    AND TRAN_CODE + 0 = :ATRAN_CODE AND TRAN_NO <> :ATRAN_NO
  ORDER BY PRODKEY DESC, VOUCHER_DATE DESC
  INTO :LAST_STAMP;
  IF (LAST_STAMP IS NULL) THEN
    STAMP = BAND_START;
  ELSE IF (DATEADD(1 MINUTE TO LAST_STAMP) <= DATEADD(59 MINUTE TO BAND_START)) THEN
    STAMP = DATEADD(1 MINUTE TO LAST_STAMP);
  ELSE
    STAMP = DATEADD(1 MILLISECOND TO LAST_STAMP);
END^

/* Stock columns follow a change of DQ at one product and location. While PROC_UPDATESTOCK runs, the first
   touch of a product and location also records its stock before and the earliest date that moved. */
CREATE PROCEDURE PROC_IV_STOCKDELTA (APRODKEY INTEGER, ALOCKEY INTEGER, DQ DOUBLE PRECISION, ADATE TIMESTAMP)
AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'MV_STOCK_POSTING') IS NOT NULL) THEN
  BEGIN
    UPDATE I_STOCK_TOUCHED SET START_DATE = IIF(START_DATE IS NULL OR START_DATE > :ADATE, :ADATE, START_DATE)
    WHERE PRODKEY = :APRODKEY AND LOCKEY = :ALOCKEY;
    IF (ROW_COUNT = 0) THEN
      INSERT INTO I_STOCK_TOUCHED (PRODKEY, LOCKEY, START_DATE, STOCK_BEFORE)
      VALUES (:APRODKEY, :ALOCKEY, :ADATE,
              COALESCE((SELECT LPKGSTOCK FROM I_PRODLOC WHERE PRODKEY = :APRODKEY AND LOCKEY = :ALOCKEY), 0));
  END
  IF (DQ <> 0) THEN
  BEGIN
    UPDATE I_PRODLOC SET LPKGSTOCK = COALESCE(LPKGSTOCK, 0) + :DQ WHERE PRODKEY = :APRODKEY AND LOCKEY = :ALOCKEY;
    IF (ROW_COUNT = 0) THEN
      INSERT INTO I_PRODLOC (PRODKEY, LOCKEY, LPKGSTOCK, LPKGOSTOCK) VALUES (:APRODKEY, :ALOCKEY, :DQ, 0);
    UPDATE I_PRODUCT SET LPKGSTOCK = COALESCE(LPKGSTOCK, 0) + :DQ WHERE PRODKEY = :APRODKEY;
  END
END^

CREATE PROCEDURE PROC_UPDATETRANSPROD (PRODKEY INTEGER, TRAN_CODE INTEGER, TRAN_NO INTEGER, SERIAL_NO INTEGER,
    LOCKEY INTEGER, VOUCHER_DATE TIMESTAMP, VOUCHER_NO INTEGER, QUANTITY DOUBLE PRECISION,
    PRICE DOUBLE PRECISION, AC_CODE VARCHAR(8), TRAN_DATE TIMESTAMP)
AS
DECLARE VARIABLE STAMP TIMESTAMP;
DECLARE VARIABLE ASM SMALLINT;
DECLARE VARIABLE Q DOUBLE PRECISION;
DECLARE VARIABLE QB DOUBLE PRECISION;
DECLARE VARIABLE QL DOUBLE PRECISION;
DECLARE VARIABLE AVGC DOUBLE PRECISION;
BEGIN
  EXECUTE PROCEDURE PROC_IV_STAMP(:PRODKEY, :TRAN_CODE, :TRAN_NO, :VOUCHER_DATE, :TRAN_DATE) RETURNING_VALUES :STAMP;
  SELECT ASSEMBLED, COALESCE(LPKGSTOCK, 0) FROM I_PRODUCT WHERE PRODKEY = :PRODKEY INTO :ASM, :QB;
  IF (ASM IS NULL OR ASM NOT IN (0, 3)) THEN EXIT;

  Q = COALESCE(QUANTITY, 0);
  IF (TRAN_CODE IN (1, 21, 22, 7, 19, 20, 24, 10, 32, 34, 39, 37)) THEN Q = -Q;

  /* Stock before the stamp, for a purchase to blend with: the product's total less its rows from the stamp
     on, so that only the later rows are read. */
  QL = 0;
  IF (TRAN_CODE = 2 AND ASM <> 3) THEN
    SELECT COALESCE(SUM(QUANTITY), 0) FROM I_TRANSPROD WHERE PRODKEY = :PRODKEY AND VOUCHER_DATE >= :STAMP INTO :QL;
  EXECUTE PROCEDURE PROC_IV_AVERAGE(:PRODKEY, :ASM, :TRAN_CODE, :TRAN_NO, :STAMP, :Q, :PRICE, :QB - :QL)
    RETURNING_VALUES :AVGC, :PRICE;

  IF (TRAN_CODE IN (2, 36)) THEN
    DELETE FROM I_TRANSPROD WHERE PRODKEY = :PRODKEY AND LOCKEY = :LOCKEY AND TRAN_CODE = :TRAN_CODE
                              AND TRAN_NO = :TRAN_NO;
  ELSE
    DELETE FROM I_TRANSPROD WHERE PRODKEY = :PRODKEY AND LOCKEY = :LOCKEY AND TRAN_CODE = :TRAN_CODE
                              AND TRAN_NO = :TRAN_NO AND SERIAL_NO = :SERIAL_NO;
  IF (Q <> 0) THEN
    INSERT INTO I_TRANSPROD (PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, SERIAL_NO, VOUCHER_DATE, VOUCHER_NO, QUANTITY,
                             PRICE, AVGCOST, AC_CODE)
    VALUES (:PRODKEY, :LOCKEY, :TRAN_CODE, :TRAN_NO, :SERIAL_NO, :STAMP, :VOUCHER_NO, :Q, :PRICE, :AVGC, :AC_CODE);

  IF (NOT EXISTS (SELECT 1 FROM I_PRODLOC WHERE PRODKEY = :PRODKEY AND LOCKEY = :LOCKEY)) THEN
    INSERT INTO I_PRODLOC (PRODKEY, LOCKEY, LPKGSTOCK, LPKGOSTOCK)
    VALUES (:PRODKEY, :LOCKEY,
            COALESCE((SELECT SUM(QUANTITY) FROM I_TRANSPROD WHERE PRODKEY = :PRODKEY AND LOCKEY = :LOCKEY), 0),
            IIF(:TRAN_CODE = 0, :Q, 0));
  ELSE IF (TRAN_CODE = 0) THEN
  BEGIN
    /* The opening-stock screens write the stock columns themselves before they post the opening row, so
       here they are set from the ledger instead of moved by the row. */
    UPDATE I_PRODLOC SET LPKGOSTOCK = :Q,
      LPKGSTOCK = COALESCE((SELECT SUM(T.QUANTITY) FROM I_TRANSPROD T
                            WHERE T.PRODKEY = :PRODKEY AND T.LOCKEY = :LOCKEY), 0)
    WHERE PRODKEY = :PRODKEY AND LOCKEY = :LOCKEY;
    UPDATE I_PRODUCT SET LPKGSTOCK = COALESCE((SELECT SUM(T.QUANTITY) FROM I_TRANSPROD T
                                               WHERE T.PRODKEY = :PRODKEY), 0)
    WHERE PRODKEY = :PRODKEY;
  END
END^

/* LPKGCOST, and on request LASTSALPRICE and LASTPURPRICE, from the product's latest ledger rows ("+ 0" keeps
   the optimizer on the product's descending index, off the whole-ledger index on TRAN_CODE). A product
   left without rows keeps the cost its master carries. The latest row gives the last price of its own kind
   (a sale's after a sale, a purchase's after a purchase): only a price of another kind is looked for further
   back. */
CREATE PROCEDURE PROC_IV_REFRESHPROD (APRODKEY INTEGER, SALES SMALLINT, PURCHASES SMALLINT)
AS
DECLARE VARIABLE A DOUBLE PRECISION;
DECLARE VARIABLE F SMALLINT;
DECLARE VARIABLE C INTEGER;
DECLARE VARIABLE LP DOUBLE PRECISION;
DECLARE VARIABLE SP DOUBLE PRECISION;
DECLARE VARIABLE PP DOUBLE PRECISION;
BEGIN
  F = 0;
  SELECT FIRST 1 AVGCOST, 1, TRAN_CODE, PRICE FROM I_TRANSPROD WHERE PRODKEY = :APRODKEY
  ORDER BY PRODKEY DESC, VOUCHER_DATE DESC, TRAN_NO DESC, SERIAL_NO DESC INTO :A, :F, :C, :LP;
  IF (SALES = 1) THEN
  BEGIN
    SP = 0;
    IF (F = 1 AND C IN (1, 21, 22)) THEN
      SP = LP;
    ELSE IF (F = 1) THEN
      SELECT FIRST 1 PRICE FROM I_TRANSPROD WHERE PRODKEY = :APRODKEY AND TRAN_CODE + 0 IN (1, 21, 22)
      ORDER BY PRODKEY DESC, VOUCHER_DATE DESC, TRAN_NO DESC, SERIAL_NO DESC INTO :SP;
  END
  IF (PURCHASES = 1) THEN
  BEGIN
    PP = 0;
    IF (F = 1 AND C = 2) THEN
      PP = LP;
    ELSE IF (F = 1) THEN
      SELECT FIRST 1 PRICE FROM I_TRANSPROD WHERE PRODKEY = :APRODKEY AND TRAN_CODE + 0 = 2
      ORDER BY PRODKEY DESC, VOUCHER_DATE DESC, TRAN_NO DESC, SERIAL_NO DESC INTO :PP;
  END
  /* One write of the master, and none where nothing changes. */
  UPDATE I_PRODUCT SET LPKGCOST = IIF(:F = 1, COALESCE(:A, 0), LPKGCOST),
                       LASTSALPRICE = IIF(:SALES = 1, COALESCE(:SP, 0), LASTSALPRICE),
                       LASTPURPRICE = IIF(:PURCHASES = 1, COALESCE(:PP, 0), LASTPURPRICE)
  WHERE PRODKEY = :APRODKEY
    AND ((:F = 1 AND LPKGCOST IS DISTINCT FROM COALESCE(:A, 0))
         OR (:SALES = 1 AND LASTSALPRICE IS DISTINCT FROM COALESCE(:SP, 0))
         OR (:PURCHASES = 1 AND LASTPURPRICE IS DISTINCT FROM COALESCE(:PP, 0)));
END^

CREATE PROCEDURE PROC_UPDATEPRODMASTER (PRODKEY INTEGER, LOCKEY INTEGER)
AS
DECLARE VARIABLE S DOUBLE PRECISION;
BEGIN
  SELECT COALESCE(SUM(QUANTITY), 0) FROM I_TRANSPROD WHERE PRODKEY = :PRODKEY AND LOCKEY = :LOCKEY INTO :S;
  UPDATE I_PRODLOC SET LPKGSTOCK = :S WHERE PRODKEY = :PRODKEY AND LOCKEY = :LOCKEY;
  SELECT COALESCE(SUM(QUANTITY), 0) FROM I_TRANSPROD WHERE PRODKEY = :PRODKEY INTO :S;
  UPDATE I_PRODUCT SET LPKGSTOCK = :S WHERE PRODKEY = :PRODKEY;
  EXECUTE PROCEDURE PROC_IV_REFRESHPROD(:PRODKEY, 1, 1);
END^

/* Defined with the postings it calls, below. */
CREATE OR ALTER PROCEDURE PROC_IV_RECOST (APRODKEY INTEGER, AFROM TIMESTAMP)
AS
BEGIN
END^

/* Recomputes AVGCOST (and PRICE of the kinds that move at cost) of the product's rows from AFROM on, in
   ledger order; each row is valued as PROC_UPDATETRANSPROD values a new one, leaving out its own document.
   The stock before each row is carried along from the stock before AFROM (the product's total less the rows
   visited), so the walk reads only the rows from AFROM on. The documents whose lines keep the cost they
   went out at then follow (PROC_IV_RECOST). */
CREATE PROCEDURE PROC_IV_REAVERAGE (APRODKEY INTEGER, AFROM TIMESTAMP)
AS
DECLARE VARIABLE ASM SMALLINT;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE C SMALLINT;
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE S SMALLINT;
DECLARE VARIABLE VD TIMESTAMP;
DECLARE VARIABLE Q DOUBLE PRECISION;
DECLARE VARIABLE P DOUBLE PRECISION;
DECLARE VARIABLE OLDAVG DOUBLE PRECISION;
DECLARE VARIABLE NEWP DOUBLE PRECISION;
DECLARE VARIABLE AVGC DOUBLE PRECISION;
DECLARE VARIABLE QB DOUBLE PRECISION;
DECLARE VARIABLE QL DOUBLE PRECISION;
DECLARE VARIABLE QSAME DOUBLE PRECISION;
DECLARE VARIABLE PREVVD TIMESTAMP;
BEGIN
  IF (AFROM IS NULL) THEN EXIT;
  SELECT ASSEMBLED, COALESCE(LPKGSTOCK, 0) FROM I_PRODUCT WHERE PRODKEY = :APRODKEY INTO :ASM, :QB;
  SELECT COALESCE(SUM(QUANTITY), 0) FROM I_TRANSPROD WHERE PRODKEY = :APRODKEY AND VOUCHER_DATE >= :AFROM INTO :QL;
  QB = QB - QL;
  QSAME = 0;
  PREVVD = NULL;
  FOR SELECT LOCKEY, TRAN_CODE, TRAN_NO, SERIAL_NO, VOUCHER_DATE, QUANTITY, PRICE, AVGCOST
      FROM I_TRANSPROD WHERE PRODKEY = :APRODKEY AND VOUCHER_DATE >= :AFROM
      ORDER BY VOUCHER_DATE, TRAN_NO, SERIAL_NO
      INTO :L, :C, :N, :S, :VD, :Q, :P, :OLDAVG
  DO
  BEGIN
    /* QB: the stock strictly before this row's moment. */
    IF (VD IS DISTINCT FROM PREVVD) THEN
    BEGIN
      QB = QB + QSAME;
      QSAME = 0;
      PREVVD = VD;
    END
    QSAME = QSAME + COALESCE(Q, 0);
    EXECUTE PROCEDURE PROC_IV_AVERAGE(:APRODKEY, :ASM, :C, :N, :VD, :Q, :P, :QB) RETURNING_VALUES :AVGC, :NEWP;
    IF (AVGC IS DISTINCT FROM OLDAVG OR NEWP IS DISTINCT FROM P) THEN
      UPDATE I_TRANSPROD SET AVGCOST = :AVGC, PRICE = :NEWP
      WHERE PRODKEY = :APRODKEY AND LOCKEY = :L AND TRAN_CODE = :C AND TRAN_NO = :N AND SERIAL_NO = :S;
  END
  EXECUTE PROCEDURE PROC_IV_RECOST(:APRODKEY, :AFROM);
END^

CREATE PROCEDURE PROC_UPDATE_AVERAGECOST (TRAN_CODE INTEGER, TRAN_NO INTEGER)
AS
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE D TIMESTAMP;
DECLARE VARIABLE DD TIMESTAMP;
BEGIN
  DD = NULL;
  IF (TRAN_CODE IN (1, 21, 22)) THEN
    SELECT M.DODATE FROM I_DOMAS M
    WHERE M.DOKEY = (SELECT MIN(L.DOKEY + 0) FROM I_INVDET L WHERE L.INVKEY = :TRAN_NO AND L.DOKEY + 0 > 0
                       AND EXISTS (SELECT 1 FROM I_DOMAS O WHERE O.DOKEY = L.DOKEY))
    INTO :DD;
  FOR SELECT PRODKEY + 0, MIN(VOUCHER_DATE) FROM I_TRANSPROD
      WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :TRAN_NO GROUP BY 1 ORDER BY 1 INTO :P, :D
  DO
  BEGIN
    IF (DD IS NOT NULL AND DD < D) THEN D = CAST(CAST(DD AS DATE) AS TIMESTAMP);
    EXECUTE PROCEDURE PROC_IV_REAVERAGE(:P, :D);
  END
END^

/* Re-averages every product the running posting has moved, from the earliest moment that moved, and
   starts the record of moved moments afresh. Within PROC_UPDATESTOCK of type 0 only (a rebuild posts in date
   order and leaves the averages to its own order). A posting runs it before it reads the costs of its own
   moment whenever it has moved earlier rows first: the document's old rows on an edit, a delivery order's
   rows on an invoice drawn from it. A sale ACODE/ANO just posted (its rows valued and its lines costed as
   the walk would value and cost them) leaves nothing to walk for a product whose rows from that moment on
   are all its own. */
CREATE PROCEDURE PROC_IV_SETTLEOF (ACODE INTEGER, ANO INTEGER)
AS
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE D TIMESTAMP;
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'MV_STOCK_POSTING') IS DISTINCT FROM '0') THEN EXIT;
  FOR SELECT PRODKEY, MIN(START_DATE) FROM I_STOCK_TOUCHED WHERE START_DATE IS NOT NULL GROUP BY PRODKEY
      INTO :P, :D
  DO
    IF (ACODE IS NULL OR ACODE NOT IN (1, 7, 11, 21, 22) OR EXISTS (
          SELECT 1 FROM I_TRANSPROD T WHERE T.PRODKEY = :P AND T.VOUCHER_DATE >= :D
            AND (T.TRAN_CODE <> :ACODE OR T.TRAN_NO <> :ANO)
          PLAN (T INDEX (I_TRANSPROD_IDX2)))) THEN
      EXECUTE PROCEDURE PROC_IV_REAVERAGE(:P, :D);
  UPDATE I_STOCK_TOUCHED SET START_DATE = NULL WHERE START_DATE IS NOT NULL;
END^

CREATE PROCEDURE PROC_IV_SETTLE
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_SETTLEOF(NULL, NULL);
END^

/* One voucher line of an inventory posting, merged into an existing line of the same account and side
   whose listed key columns are equal (AMATCH: D department, J job, C cost centre, T tax code; 'N' never
   merges). A null key never matches. Lines without an account are not written. The account is compared as
   an expression so that the lookup stays on the voucher's key, never on the account's index over all years.
   The line takes its amount in the base currency's decimals and its document-currency amount in the
   voucher currency's, half away from zero, as its header (PROC_IV_WRITEHEAD); at a rate of 1 both are the
   base amount. PROC_IV_BALANCE posts what the roundings leave. */
CREATE PROCEDURE PROC_IV_POSTLINE (ATRAN_CODE INTEGER, ATRAN_NO INTEGER, AAC_CODE VARCHAR(8), ADR_CR VARCHAR(1),
    AAMOUNT DOUBLE PRECISION, AFC_AMOUNT DOUBLE PRECISION, ADEPTCODE VARCHAR(10), AJOB_NO VARCHAR(15),
    ACCKEY INTEGER, ATAX_CODE VARCHAR(5), ATRAN_TYPE_ID SMALLINT, ANARRATION VARCHAR(500), AMATCH VARCHAR(8))
AS
DECLARE VARIABLE S SMALLINT;
DECLARE VARIABLE R DOUBLE PRECISION;
DECLARE VARIABLE CUR VARCHAR(4);
BEGIN
  IF (AAC_CODE IS NULL OR TRIM(AAC_CODE) = '') THEN EXIT;
  R = NULL;
  SELECT COALESCE(NULLIF(CONV_RATE, 0), 1), CURRENCY_CODE FROM TRANHEAD
  WHERE TRAN_CODE = :ATRAN_CODE AND TRAN_NO = :ATRAN_NO
  INTO :R, :CUR;
  AAMOUNT = ROUND(AAMOUNT, FUNC_BASEDECIMALS());
  IF (COALESCE(R, 1) = 1) THEN
    AFC_AMOUNT = AAMOUNT;
  ELSE
    AFC_AMOUNT = ROUND(AFC_AMOUNT, FUNC_CURDECIMALS(:CUR));
  S = NULL;
  IF (AMATCH <> 'N') THEN
    SELECT FIRST 1 SERIAL_NO FROM TRANDET
    WHERE TRAN_CODE = :ATRAN_CODE AND TRAN_NO = :ATRAN_NO AND AC_CODE || '' = :AAC_CODE AND DR_CR = :ADR_CR
      AND (POSITION('D' IN :AMATCH) = 0 OR DEPTCODE = :ADEPTCODE)
      AND (POSITION('J' IN :AMATCH) = 0 OR JOB_NO = :AJOB_NO)
      AND (POSITION('C' IN :AMATCH) = 0 OR CCKEY = :ACCKEY)
      AND (POSITION('T' IN :AMATCH) = 0 OR TAX_CODE = :ATAX_CODE)
    ORDER BY SERIAL_NO
    INTO :S;
  IF (S IS NOT NULL) THEN
    UPDATE TRANDET SET AMOUNT = COALESCE(AMOUNT, 0) + :AAMOUNT, FC_AMOUNT = COALESCE(FC_AMOUNT, 0) + :AFC_AMOUNT
    WHERE TRAN_CODE = :ATRAN_CODE AND TRAN_NO = :ATRAN_NO AND SERIAL_NO = :S;
  ELSE
  BEGIN
    SELECT COALESCE(MAX(SERIAL_NO), 0) + 1 FROM TRANDET WHERE TRAN_CODE = :ATRAN_CODE AND TRAN_NO = :ATRAN_NO
    INTO :S;
    INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, DISC_PERC, DISC_AMOUNT,
                         DISC_FC_AMOUNT, DEPTCODE, JOB_NO, CCKEY, TAX_CODE, TRAN_TYPE_ID, NARRATION)
    VALUES (:ATRAN_CODE, :ATRAN_NO, :S, :AAC_CODE, :AAMOUNT, :AFC_AMOUNT, :ADR_CR, 0, 0, 0, :ADEPTCODE, :AJOB_NO,
            :ACCKEY, :ATAX_CODE, :ATRAN_TYPE_ID, :ANARRATION);
  END
END^

/* Posts what the header and the lines of an active voucher, inventory or accounts, leave over in the base
   currency, up to one unit of it (roundings of each line's base amount, of totals, taxes and the spread
   document discount), to DEFA_AC.ROUNDING_DIFF_ACCODE, so that debits equal credits in the stored amounts
   that the ledger and the balances count. The line has no document-currency amount at a rate other than 1:
   the document's own lines balance in its currency. Such a line of an earlier posting of the voucher is
   taken out first, so a voucher saved again holds one. The header of a journal or a point-of-sale entry
   (codes 5 and 7) carries no ledger side. A header discount that no line carries counts as posted on its
   discount account, as the ledger and the balances take it (PROC_HEADDISC_ADD). A larger difference is left
   for the caller's data to show. */
CREATE PROCEDURE PROC_IV_BALANCE (ATRAN_CODE INTEGER, ATRAN_NO INTEGER)
AS
DECLARE VARIABLE H DOUBLE PRECISION;
DECLARE VARIABLE L DOUBLE PRECISION;
DECLARE VARIABLE DISC DOUBLE PRECISION;
DECLARE VARIABLE DIFF DOUBLE PRECISION;
DECLARE VARIABLE AC VARCHAR(8);
DECLARE VARIABLE RATE DOUBLE PRECISION;
BEGIN
  SELECT IIF(TRAN_CODE IN (5, 7), 0, IIF(DR_CR = 'D', 1, -1) * (COALESCE(AMOUNT, 0) - COALESCE(DISC_AMOUNT, 0))),
         IIF(DR_CR = 'D', 1, -1) * COALESCE(DISC_AMOUNT, 0), COALESCE(NULLIF(CONV_RATE, 0), 1)
  FROM TRANHEAD WHERE TRAN_CODE = :ATRAN_CODE AND TRAN_NO = :ATRAN_NO AND TRAN_STATUS IS DISTINCT FROM 'C'
  INTO :H, :DISC, :RATE;
  IF (H IS NULL) THEN EXIT;
  IF (RATE <> 1) THEN
  BEGIN
    SELECT FIRST 1 NULLIF(TRIM(ROUNDING_DIFF_ACCODE), '') FROM DEFA_AC INTO :AC;
    IF (AC IS NOT NULL) THEN
      DELETE FROM TRANDET WHERE TRAN_CODE = :ATRAN_CODE AND TRAN_NO = :ATRAN_NO AND AC_CODE || '' = :AC
                            AND COALESCE(FC_AMOUNT, 0) = 0;
  END
  SELECT COALESCE(SUM(IIF(DR_CR = 'D', 1, -1) * (COALESCE(AMOUNT, 0) - COALESCE(DISC_AMOUNT, 0))), 0)
  FROM TRANDET WHERE TRAN_CODE = :ATRAN_CODE AND TRAN_NO = :ATRAN_NO INTO :L;
  IF (DISC <> 0 AND 2 * ABS(H + L) > ABS(DISC)) THEN L = L + DISC;
  DIFF = ROUND(H + L, FUNC_BASEDECIMALS());
  IF (DIFF = 0 OR ABS(DIFF) >= 1) THEN EXIT;
  IF (AC IS NULL) THEN
    SELECT FIRST 1 NULLIF(TRIM(ROUNDING_DIFF_ACCODE), '') FROM DEFA_AC INTO :AC;
  IF (DIFF > 0) THEN
    EXECUTE PROCEDURE PROC_IV_POSTLINE(:ATRAN_CODE, :ATRAN_NO, :AC, 'C', :DIFF, 0, NULL, NULL, NULL, NULL, NULL,
                                       NULL, 'N');
  ELSE
    EXECUTE PROCEDURE PROC_IV_POSTLINE(:ATRAN_CODE, :ATRAN_NO, :AC, 'D', -:DIFF, 0, NULL, NULL, NULL, NULL, NULL,
                                       NULL, 'N');
END^

SET TERM ; ^
SET TERM ^ ;

/* Base quantity of one delivery-order line on active invoices. */
CREATE FUNCTION FUNC_IV_DOINVOICED (ADOKEY INTEGER, ADOSLKEY INTEGER, APRODKEY INTEGER) RETURNS DOUBLE PRECISION
AS
DECLARE VARIABLE Q DOUBLE PRECISION;
BEGIN
  SELECT COALESCE(SUM(D.QUANTITY * FUNC_LMFACTOR(D.UNITKEY)), 0) FROM I_INVDET D
  WHERE D.DOKEY = :ADOKEY AND D.DOSLKEY = :ADOSLKEY AND D.PRODKEY = :APRODKEY
    AND EXISTS (SELECT 1 FROM I_INVMAS M WHERE M.INVKEY = D.INVKEY AND M.TRAN_STATUS = 'A') INTO :Q;
  RETURN Q;
END^

/* Hands a delivery-order line over to the invoices drawn from it: the line's INVQUANTITY becomes the base
   quantity on active invoices, and its ledger row (under the order's own code and location) keeps only what
   is not yet invoiced. */
CREATE PROCEDURE PROC_IV_DOHANDOVER (ADOKEY INTEGER, ADOSLKEY INTEGER, AINVKEY INTEGER, AINVSLKEY INTEGER,
    APRICE DOUBLE PRECISION, AAC_CODE VARCHAR(8), ATRAN_DATE TIMESTAMP)
AS
DECLARE VARIABLE INVOICED DOUBLE PRECISION;
DECLARE VARIABLE DOQ DOUBLE PRECISION;
DECLARE VARIABLE DOCODE SMALLINT;
DECLARE VARIABLE DODATE TIMESTAMP;
DECLARE VARIABLE DONO INTEGER;
DECLARE VARIABLE DOSTATUS VARCHAR(1);
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE U INTEGER;
BEGIN
  SELECT M.TRAN_CODE, M.DODATE, M.DONO, M.TRAN_STATUS, D.PRODKEY, D.LOCKEY, D.QUANTITY, D.UNITKEY
  FROM I_DODET D JOIN I_DOMAS M ON M.DOKEY = D.DOKEY
  WHERE D.DOKEY = :ADOKEY AND D.SLKEY = :ADOSLKEY
  PLAN JOIN (D INDEX (I_DODETPRIMARYKEY), M INDEX (I_DOMASPRIMARYKEY))
  INTO :DOCODE, :DODATE, :DONO, :DOSTATUS, :P, :L, :DOQ, :U;
  IF (P IS NULL) THEN EXIT;
  INVOICED = FUNC_IV_DOINVOICED(:ADOKEY, :ADOSLKEY, :P);
  UPDATE I_DODET SET INVKEY = :AINVKEY, INVSLKEY = :AINVSLKEY, INVQUANTITY = :INVOICED
  WHERE DOKEY = :ADOKEY AND SLKEY = :ADOSLKEY;
  DOQ = IIF(DOSTATUS = 'A', COALESCE(DOQ, 0) * FUNC_LMFACTOR(U), 0);
  EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, :DOCODE, :ADOKEY, :ADOSLKEY, :L, :DODATE, :DONO,
                                         MAXVALUE(DOQ - INVOICED, 0), :APRICE, :AAC_CODE, :ATRAN_DATE);
END^

/* Tax of one amount: A x p / 100 exclusive, A - A / (1 + p / 100) inclusive. */
CREATE FUNCTION FUNC_TAXOF (ANET DOUBLE PRECISION, APERC DOUBLE PRECISION, AINCLUSIVE VARCHAR(1))
RETURNS DOUBLE PRECISION
AS
BEGIN
  IF (AINCLUSIVE = 'Y') THEN RETURN ANET - ANET / (1 + APERC / 100);
  RETURN ANET * APERC / 100;
END^

/* Voucher header of a document that posts to the ledger (found by year, code and number): its TRAN_NO, the
   moment of its last save and whether the document counts as cancelled (the header's status, else the
   master's). */
CREATE PROCEDURE PROC_IV_VOUCHER (AFY INTEGER, ACODE INTEGER, ANO INTEGER, ASTATUS VARCHAR(1))
RETURNS (VNO INTEGER, CANCELLED BOOLEAN, VDATE TIMESTAMP)
AS
DECLARE VARIABLE VSTATUS VARCHAR(1);
BEGIN
  VNO = NULL;
  SELECT TRAN_NO, TRAN_STATUS, TRAN_DATE FROM TRANHEAD
  WHERE FIN_YR_CODE = :AFY AND TRAN_CODE = :ACODE AND VOUCHER_NO = :ANO
  INTO :VNO, :VSTATUS, :VDATE;
  CANCELLED = COALESCE(VSTATUS, ASTATUS) = 'C';
  VDATE = COALESCE(VDATE, CURRENT_TIMESTAMP);
END^

/* The cost of goods moved: AVALUE (base currency) debited to the cost account ACOSTAC and credited to the
   inventory account AIAC; a negative value swaps the sides. Each side merges by its own key columns. */
CREATE PROCEDURE PROC_IV_COSTPAIR (ACODE INTEGER, AVNO INTEGER, AIAC VARCHAR(8), ACOSTAC VARCHAR(8),
    AVALUE DOUBLE PRECISION, ARATE DOUBLE PRECISION, AIDEPT VARCHAR(10), AIMATCH VARCHAR(8), ADEPT VARCHAR(10),
    AJOB VARCHAR(15), ACC INTEGER, ACMATCH VARCHAR(8))
AS
DECLARE VARIABLE V DOUBLE PRECISION;
BEGIN
  V = ABS(AVALUE);
  EXECUTE PROCEDURE PROC_IV_POSTLINE(:ACODE, :AVNO, :AIAC, IIF(:AVALUE >= 0, 'C', 'D'), :V, :V / :ARATE, :AIDEPT,
                                     NULL, NULL, NULL, NULL, NULL, :AIMATCH);
  EXECUTE PROCEDURE PROC_IV_POSTLINE(:ACODE, :AVNO, :ACOSTAC, IIF(:AVALUE >= 0, 'D', 'C'), :V, :V / :ARATE, :ADEPT,
                                     :AJOB, :ACC, NULL, NULL, NULL, :ACMATCH);
END^

/* One tax line: AAMT (document currency) less ADP percent, on the side ADRCR (the other side when negative),
   merged by account and tax code. */
CREATE PROCEDURE PROC_IV_TAXLINE (ACODE INTEGER, AVNO INTEGER, AAC VARCHAR(8), ADRCR VARCHAR(1),
    AAMT DOUBLE PRECISION, ADP DOUBLE PRECISION, ARATE DOUBLE PRECISION, ATAXC VARCHAR(5), ANARR VARCHAR(500))
AS
DECLARE VARIABLE A DOUBLE PRECISION;
BEGIN
  A = COALESCE(AAMT, 0) - COALESCE(AAMT, 0) * ADP / 100;
  IF (A = 0) THEN EXIT;
  EXECUTE PROCEDURE PROC_IV_POSTLINE(:ACODE, :AVNO, :AAC,
                                     IIF(:A > 0, :ADRCR, IIF(:ADRCR = 'D', 'C', 'D')), ABS(:A) * :ARATE, ABS(:A),
                                     NULL, NULL, NULL, :ATAXC, 99, :ANARR, 'T');
END^

/* The taxable amounts of one document in its own currency, each with its tax code: its lines (AKIND 'L',
   QUANTITY x PRICE less the line discount) or its charges (AKIND 'C', AMOUNT; a purchase's at their own rate). */
CREATE PROCEDURE PROC_IV_TAXABLE (ACODE INTEGER, AKEY INTEGER, AKIND VARCHAR(1))
RETURNS (TAX_CODE VARCHAR(5), NET DOUBLE PRECISION)
AS
BEGIN
  IF (AKIND = 'L') THEN
  BEGIN
    IF (ACODE IN (1, 7, 21)) THEN
      FOR SELECT TAX_CODE, QUANTITY * PRICE - COALESCE(DISC_AMOUNT, 0) FROM I_INVDET WHERE INVKEY = :AKEY
          INTO :TAX_CODE, :NET DO SUSPEND;
    ELSE IF (ACODE = 11) THEN
      FOR SELECT TAX_CODE, QUANTITY * PRICE - COALESCE(DISC_AMOUNT, 0) FROM I_SRDET WHERE SRKEY = :AKEY
          INTO :TAX_CODE, :NET DO SUSPEND;
    ELSE IF (ACODE = 22) THEN
      FOR SELECT TAX_CODE, QUANTITY * PRICE - COALESCE(DISC_AMOUNT, 0) FROM I_POSDET WHERE POSKEY = :AKEY
          INTO :TAX_CODE, :NET DO SUSPEND;
    ELSE IF (ACODE = 2) THEN
      FOR SELECT TAX_CODE, QUANTITY * PRICE - COALESCE(DISC_AMOUNT, 0) FROM I_PCHDET WHERE PCHKEY = :AKEY
          INTO :TAX_CODE, :NET DO SUSPEND;
    ELSE IF (ACODE = 10) THEN
      FOR SELECT TAX_CODE, QUANTITY * PRICE - COALESCE(DISC_AMOUNT, 0) FROM I_PRDET WHERE PRKEY = :AKEY
          INTO :TAX_CODE, :NET DO SUSPEND;
  END
  ELSE IF (ACODE IN (1, 21)) THEN
    FOR SELECT TAX_CODE, AMOUNT FROM I_INVACC WHERE INVKEY = :AKEY INTO :TAX_CODE, :NET DO SUSPEND;
  ELSE IF (ACODE = 11) THEN
    FOR SELECT TAX_CODE, AMOUNT FROM I_SRACC WHERE SRKEY = :AKEY INTO :TAX_CODE, :NET DO SUSPEND;
  ELSE IF (ACODE = 2) THEN
    FOR SELECT TAX_CODE, AMOUNT * COALESCE(NULLIF(CONV_RATE, 0), 1) FROM I_PCHAMT WHERE PCHKEY = :AKEY
        INTO :TAX_CODE, :NET DO SUSPEND;
END^

/* The tax lines of voucher AVNO for document ACODE/AKEY: per tax account and code, the tax of its lines or
   charges divided by ADIV, less ADP percent, on the side ADRCR (PROC_IV_TAXLINE). AACSIDE 'R' books to the tax
   code's RAC_CODE (sales side), 'P' to its PAC_CODE (purchase side). */
CREATE PROCEDURE PROC_IV_TAXLINES (ACODE INTEGER, AKEY INTEGER, AKIND VARCHAR(1), AVNO INTEGER,
    AACSIDE VARCHAR(1), ADRCR VARCHAR(1), AINCL VARCHAR(1), ADP DOUBLE PRECISION, ARATE DOUBLE PRECISION,
    ADIV DOUBLE PRECISION, ANARR VARCHAR(500))
AS
DECLARE VARIABLE AC VARCHAR(8);
DECLARE VARIABLE TAXC VARCHAR(5);
DECLARE VARIABLE AMT DOUBLE PRECISION;
BEGIN
  FOR SELECT IIF(:AACSIDE = 'R', T.RAC_CODE, T.PAC_CODE), L.TAX_CODE, SUM(FUNC_TAXOF(L.NET, T.TAX_PERC, :AINCL))
      FROM PROC_IV_TAXABLE(:ACODE, :AKEY, :AKIND) L LEFT JOIN TAX T ON T.TAX_CODE = L.TAX_CODE
      WHERE T.TAX_PERC > 0 AND TRIM(COALESCE(IIF(:AACSIDE = 'R', T.RAC_CODE, T.PAC_CODE), '')) <> ''
      GROUP BY 1, 2 INTO :AC, :TAXC, :AMT
  DO
    EXECUTE PROCEDURE PROC_IV_TAXLINE(:ACODE, :AVNO, :AC, :ADRCR, :AMT / :ADIV, :ADP, :ARATE, :TAXC, :ANARR);
END^

/* A sales amount as the ledger takes it: less the document discount ADP percent, and without its tax when
   prices include tax. */
CREATE FUNCTION FUNC_IV_SALESNET (ANET DOUBLE PRECISION, ADP DOUBLE PRECISION, AINCLUSIVE VARCHAR(1),
    ATAX_CODE VARCHAR(5))
RETURNS DOUBLE PRECISION
AS
DECLARE VARIABLE A DOUBLE PRECISION;
BEGIN
  A = COALESCE(ANET, 0) - COALESCE(ANET, 0) * ADP / 100;
  IF (AINCLUSIVE = 'Y') THEN A = A / (1 + FUNC_TAXPERC(ATAX_CODE) / 100);
  RETURN A;
END^

/* The account of a line with a cost centre: the job's contract account (sales side) or the cost centre's
   account (cost side); AAC when the line has no cost centre or the job names none. */
CREATE FUNCTION FUNC_IV_CONTRACTAC (AAC VARCHAR(8), AJOB VARCHAR(15), ACC INTEGER) RETURNS VARCHAR(8)
AS
DECLARE VARIABLE C VARCHAR(8);
BEGIN
  IF (ACC IS NULL OR ACC = 0) THEN RETURN AAC;
  SELECT FIRST 1 NULLIF(TRIM(CONTCODE), '') FROM JOB_DEPT WHERE JOB_NO = :AJOB INTO :C;
  RETURN COALESCE(C, AAC);
END^

CREATE FUNCTION FUNC_IV_CCENTREAC (AAC VARCHAR(8), AJOB VARCHAR(15), ACC INTEGER) RETURNS VARCHAR(8)
AS
DECLARE VARIABLE C VARCHAR(8);
BEGIN
  IF (ACC IS NULL OR ACC = 0) THEN RETURN AAC;
  SELECT FIRST 1 NULLIF(TRIM(AC_CODE), '') FROM JOB_CCENTRE WHERE JOB_NO = :AJOB AND CCKEY = :ACC INTO :C;
  RETURN COALESCE(C, AAC);
END^

/* The lines of a sale whose cost goes to its voucher, each as PROC_IV_COSTPAIR takes it: the inventory and
   the cost account, the value at the line's cost (a return's negative, a cancelled return's nothing), and
   the key columns each side merges by (IMATCH, CMATCH) with their values. SOLO is the line's own key where a
   key it merges by is missing (a null key never merges), else 0. Lines of products outside stock or without
   cost give nothing; an invoice's or cash memo's lines only while they take stock out. */
CREATE PROCEDURE PROC_IV_SALECOSTLINES (ACODE INTEGER, AKEY INTEGER, ACANCELLED BOOLEAN)
RETURNS (SLKEY INTEGER, IAC VARCHAR(8), CAC VARCHAR(8), V DOUBLE PRECISION, IDEPT VARCHAR(10),
         IMATCH VARCHAR(8), DEPT VARCHAR(10), JOB VARCHAR(15), CC INTEGER, CMATCH VARCHAR(8), SOLO INTEGER)
AS
BEGIN
  IF (ACODE = 11) THEN
    FOR SELECT D.SLKEY, R.IAC_CODE, FUNC_IV_CCENTREAC(R.PAC_CODE, D.JOB_NO, D.CCKEY),
               -D.COST * FUNC_LMFACTOR(D.UNITKEY) * IIF(:ACANCELLED, 0, COALESCE(D.QUANTITY, 0)), D.DEPTCODE,
               D.JOB_NO, D.CCKEY
        FROM I_SRDET D LEFT JOIN I_PRODUCT R ON R.PRODKEY = D.PRODKEY
        WHERE D.SRKEY = :AKEY AND R.ASSEMBLED IN (0, 3) AND D.COST <> 0
        INTO :SLKEY, :IAC, :CAC, :V, :DEPT, :JOB, :CC
    DO
    BEGIN
      IMATCH = '';
      CMATCH = 'DJC';
      SOLO = IIF(DEPT IS NULL OR JOB IS NULL OR CC IS NULL, SLKEY, 0);
      SUSPEND;
    END
  ELSE IF (ACODE IN (1, 21)) THEN
    FOR SELECT D.SLKEY, R.IAC_CODE, FUNC_IV_CCENTREAC(R.PAC_CODE, D.JOB_NO, D.CCKEY),
               D.COST * FUNC_LMFACTOR(D.UNITKEY) * D.QUANTITY, D.DEPTCODE, D.JOB_NO
        FROM I_INVDET D LEFT JOIN I_PRODUCT R ON R.PRODKEY = D.PRODKEY
        WHERE D.INVKEY = :AKEY AND D.QUANTITY > 0 AND R.ASSEMBLED IN (0, 3) AND D.COST <> 0
        INTO :SLKEY, :IAC, :CAC, :V, :DEPT, :JOB
    DO
    BEGIN
      IMATCH = '';
      CMATCH = 'DJ';
      SOLO = IIF(DEPT IS NULL OR JOB IS NULL, SLKEY, 0);
      SUSPEND;
    END
  ELSE IF (ACODE = 7) THEN
    FOR SELECT D.SLKEY, R.IAC_CODE, R.PAC_CODE, D.COST * FUNC_LMFACTOR(D.UNITKEY) * COALESCE(D.QUANTITY, 0),
               D.DEPTCODE
        FROM I_INVDET D LEFT JOIN I_PRODUCT R ON R.PRODKEY = D.PRODKEY
        WHERE D.INVKEY = :AKEY AND R.ASSEMBLED IN (0, 3) AND D.COST <> 0
        INTO :SLKEY, :IAC, :CAC, :V, :DEPT
    DO
    BEGIN
      IDEPT = DEPT;
      IMATCH = 'D';
      CMATCH = 'D';
      SOLO = IIF(DEPT IS NULL, SLKEY, 0);
      SUSPEND;
    END
  ELSE IF (ACODE = 22) THEN
    FOR SELECT D.SLKEY, R.IAC_CODE, R.PAC_CODE, D.COST * FUNC_LMFACTOR(D.UNITKEY) * COALESCE(D.QUANTITY, 0)
        FROM I_POSDET D LEFT JOIN I_PRODUCT R ON R.PRODKEY = D.PRODKEY
        WHERE D.POSKEY = :AKEY AND R.ASSEMBLED IN (0, 3) AND D.COST <> 0
        INTO :SLKEY, :IAC, :CAC, :V
    DO
    BEGIN
      IMATCH = '';
      CMATCH = '';
      SOLO = 0;
      SUSPEND;
    END
END^

/* The cost of a sale's lines (an invoice or cash memo, a point-of-sale entry, a touch sale, a sales return)
   at what the stock ledger gives now, and the inventory and cost-of-sales lines of its voucher written again
   at that cost; its other lines stay as they are. The one costing of the sales' postings and of a
   re-costing: the postings call it once their stock rows stand, before they write their other lines. An
   invoice or cash memo is costed while it is active and the inventory posts to the accounts; the other kinds
   cost their lines always and post them while the inventory posts. The lines that merge into one voucher
   line are summed first, so each voucher line is written once. */
CREATE PROCEDURE PROC_IV_RECOSTSALE (ATRAN_CODE INTEGER, AKEY INTEGER)
AS
DECLARE VARIABLE IVP SMALLINT;
DECLARE VARIABLE FY INTEGER;
DECLARE VARIABLE DNO INTEGER;
DECLARE VARIABLE DDATE TIMESTAMP;
DECLARE VARIABLE RATE DOUBLE PRECISION;
DECLARE VARIABLE MSTATUS VARCHAR(1);
DECLARE VARIABLE VNO INTEGER;
DECLARE VARIABLE CANCELLED BOOLEAN;
DECLARE VARIABLE VDATE TIMESTAMP;
DECLARE VARIABLE SL INTEGER;
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE COST DOUBLE PRECISION;
DECLARE VARIABLE IAC VARCHAR(8);
DECLARE VARIABLE CAC VARCHAR(8);
DECLARE VARIABLE V DOUBLE PRECISION;
DECLARE VARIABLE IDEPT VARCHAR(10);
DECLARE VARIABLE IMATCH VARCHAR(8);
DECLARE VARIABLE DEPT VARCHAR(10);
DECLARE VARIABLE JOB VARCHAR(15);
DECLARE VARIABLE CC INTEGER;
DECLARE VARIABLE CMATCH VARCHAR(8);
BEGIN
  SELECT FIRST 1 IV_AC_POSTING FROM I_SETTINGS INTO :IVP;
  DNO = NULL;
  IF (ATRAN_CODE = 22) THEN
    SELECT FIN_YR_CODE, POSNO, POSDATE, COALESCE(NULLIF(CONV_RATE, 0), 1), TRAN_STATUS FROM I_POSMAS
    WHERE POSKEY = :AKEY INTO :FY, :DNO, :DDATE, :RATE, :MSTATUS;
  ELSE IF (ATRAN_CODE = 11) THEN
    SELECT FIN_YR_CODE, SRNO, SRDATE, COALESCE(NULLIF(CONV_RATE, 0), 1), TRAN_STATUS FROM I_SRMAS
    WHERE SRKEY = :AKEY INTO :FY, :DNO, :DDATE, :RATE, :MSTATUS;
  ELSE
    SELECT FIN_YR_CODE, INVNO, INVDATE, COALESCE(NULLIF(CONV_RATE, 0), 1), TRAN_STATUS FROM I_INVMAS
    WHERE INVKEY = :AKEY AND TRAN_CODE = :ATRAN_CODE INTO :FY, :DNO, :DDATE, :RATE, :MSTATUS;
  IF (DNO IS NULL) THEN EXIT;
  EXECUTE PROCEDURE PROC_IV_VOUCHER(:FY, :ATRAN_CODE, :DNO, :MSTATUS) RETURNING_VALUES :VNO, :CANCELLED, :VDATE;
  IF (ATRAN_CODE IN (1, 21) AND (IVP IS DISTINCT FROM 1 OR VNO IS NULL OR CANCELLED)) THEN EXIT;

  IF (VNO IS NOT NULL AND IVP = 1) THEN
  BEGIN
    IF (ATRAN_CODE = 11) THEN
    BEGIN
      DELETE FROM TRANDET T WHERE T.TRAN_CODE = 11 AND T.TRAN_NO = :VNO
        AND EXISTS (SELECT 1 FROM I_SRDET D JOIN I_PRODUCT R ON R.PRODKEY = D.PRODKEY
                    WHERE D.SRKEY = :AKEY AND R.IAC_CODE = T.AC_CODE);
      DELETE FROM TRANDET T WHERE T.TRAN_CODE = 11 AND T.TRAN_NO = :VNO
        AND EXISTS (SELECT 1 FROM I_SRDET D JOIN I_PRODUCT R ON R.PRODKEY = D.PRODKEY
                    WHERE D.SRKEY = :AKEY AND FUNC_IV_CCENTREAC(R.PAC_CODE, D.JOB_NO, D.CCKEY) = T.AC_CODE);
    END
    ELSE IF (ATRAN_CODE IN (1, 21)) THEN
    BEGIN
      DELETE FROM TRANDET T WHERE T.TRAN_CODE = :ATRAN_CODE AND T.TRAN_NO = :VNO
        AND EXISTS (SELECT 1 FROM I_INVDET D JOIN I_PRODUCT R ON R.PRODKEY = D.PRODKEY
                    WHERE D.INVKEY = :AKEY AND R.IAC_CODE = T.AC_CODE);
      DELETE FROM TRANDET T WHERE T.TRAN_CODE = :ATRAN_CODE AND T.TRAN_NO = :VNO
        AND EXISTS (SELECT 1 FROM I_INVDET D JOIN I_PRODUCT R ON R.PRODKEY = D.PRODKEY
                    WHERE D.INVKEY = :AKEY AND FUNC_IV_CCENTREAC(R.PAC_CODE, D.JOB_NO, D.CCKEY) = T.AC_CODE);
    END
    ELSE IF (ATRAN_CODE = 22) THEN
      DELETE FROM TRANDET T WHERE T.TRAN_CODE = 22 AND T.TRAN_NO = :VNO
        AND EXISTS (SELECT 1 FROM I_POSDET D JOIN I_PRODUCT R ON R.PRODKEY = D.PRODKEY
                    WHERE D.POSKEY = :AKEY AND T.AC_CODE IN (R.IAC_CODE, R.PAC_CODE));
    ELSE
      DELETE FROM TRANDET T WHERE T.TRAN_CODE = :ATRAN_CODE AND T.TRAN_NO = :VNO
        AND EXISTS (SELECT 1 FROM I_INVDET D JOIN I_PRODUCT R ON R.PRODKEY = D.PRODKEY
                    WHERE D.INVKEY = :AKEY AND T.AC_CODE IN (R.IAC_CODE, R.PAC_CODE));
  END

  /* Each line's cost as the ledger gives it on the document's day (a return's by product). */
  FOR SELECT D.SLKEY, D.PRODKEY FROM I_INVDET D LEFT JOIN I_PRODUCT R ON R.PRODKEY = D.PRODKEY
      WHERE :ATRAN_CODE IN (1, 7, 21) AND D.INVKEY = :AKEY
        AND (:ATRAN_CODE = 7 OR (D.QUANTITY > 0 AND R.ASSEMBLED IN (0, 3)))
      UNION ALL
      SELECT D.SLKEY, D.PRODKEY FROM I_POSDET D WHERE :ATRAN_CODE = 22 AND D.POSKEY = :AKEY
      UNION ALL
      SELECT D.SLKEY, D.PRODKEY FROM I_SRDET D WHERE :ATRAN_CODE = 11 AND D.SRKEY = :AKEY
      ORDER BY 1
      INTO :SL, :P
  DO
  BEGIN
    SELECT AVGCOST FROM PROC_GETAVGCOST(:P, :DDATE, :ATRAN_CODE, :AKEY) INTO :COST;
    IF (ATRAN_CODE = 22) THEN
      UPDATE I_POSDET SET COST = :COST WHERE POSKEY = :AKEY AND SLKEY = :SL AND COST IS DISTINCT FROM :COST;
    ELSE IF (ATRAN_CODE = 11) THEN
      UPDATE I_SRDET SET COST = :COST WHERE SRKEY = :AKEY AND PRODKEY + 0 = :P AND COST IS DISTINCT FROM :COST;
    ELSE
      UPDATE I_INVDET SET COST = :COST WHERE INVKEY = :AKEY AND SLKEY = :SL AND COST IS DISTINCT FROM :COST;
  END
  IF (VNO IS NULL OR IVP IS DISTINCT FROM 1) THEN EXIT;

  FOR SELECT IAC, CAC, SUM(V), IDEPT, IMATCH, DEPT, JOB, CC, CMATCH
      FROM PROC_IV_SALECOSTLINES(:ATRAN_CODE, :AKEY, :CANCELLED)
      GROUP BY IAC, CAC, IDEPT, IMATCH, DEPT, JOB, CC, CMATCH, IIF(V >= 0, 0, 1), SOLO
      ORDER BY MIN(SLKEY)
      INTO :IAC, :CAC, :V, :IDEPT, :IMATCH, :DEPT, :JOB, :CC, :CMATCH
  DO
    EXECUTE PROCEDURE PROC_IV_COSTPAIR(:ATRAN_CODE, :VNO, :IAC, :CAC, :V, :RATE, :IDEPT, :IMATCH, :DEPT, :JOB, :CC,
                                       :CMATCH);
END^

/* Invoices and cash memos (1, 21). Where prices include tax the document discount (DISC_PER) is taken off
   the sales and charge lines; otherwise they carry their full net and the discount stays on the header, which
   the ledger and the balances count on the sales discount account. The tax lines are always net of it. */
CREATE PROCEDURE PROC_UPDATE_SALES (TRAN_CODE INTEGER, TRAN_NO INTEGER)
AS
DECLARE VARIABLE IVP SMALLINT;
DECLARE VARIABLE FY INTEGER;
DECLARE VARIABLE INVNO INTEGER;
DECLARE VARIABLE INVDATE TIMESTAMP;
DECLARE VARIABLE RATE DOUBLE PRECISION;
DECLARE VARIABLE ACC VARCHAR(8);
DECLARE VARIABLE DP DOUBLE PRECISION;
DECLARE VARIABLE PMID INTEGER;
DECLARE VARIABLE RCV DOUBLE PRECISION;
DECLARE VARIABLE INCL VARCHAR(1);
DECLARE VARIABLE ADVNO VARCHAR(40);
DECLARE VARIABLE MSTATUS VARCHAR(1);
DECLARE VARIABLE PMTYPE SMALLINT;
DECLARE VARIABLE PMAC VARCHAR(8);
DECLARE VARIABLE PMTAX VARCHAR(5);
DECLARE VARIABLE VNO INTEGER;
DECLARE VARIABLE VDATE TIMESTAMP;
DECLARE VARIABLE CANCELLED BOOLEAN;
DECLARE VARIABLE ACTIVE BOOLEAN;
DECLARE VARIABLE SL INTEGER;
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE QTY DOUBLE PRECISION;
DECLARE VARIABLE PRICE DOUBLE PRECISION;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE U INTEGER;
DECLARE VARIABLE DOKEY INTEGER;
DECLARE VARIABLE DOSLKEY INTEGER;
DECLARE VARIABLE DISC DOUBLE PRECISION;
DECLARE VARIABLE F DOUBLE PRECISION;
DECLARE VARIABLE Q DOUBLE PRECISION;
DECLARE VARIABLE BP DOUBLE PRECISION;
DECLARE VARIABLE COST DOUBLE PRECISION;
DECLARE VARIABLE DEPT VARCHAR(10);
DECLARE VARIABLE JOB VARCHAR(15);
DECLARE VARIABLE CC INTEGER;
DECLARE VARIABLE PAC VARCHAR(8);
DECLARE VARIABLE IAC VARCHAR(8);
DECLARE VARIABLE LAC VARCHAR(8);
DECLARE VARIABLE TAXC VARCHAR(5);
DECLARE VARIABLE TQ DOUBLE PRECISION;
DECLARE VARIABLE NET DOUBLE PRECISION;
DECLARE VARIABLE TP DOUBLE PRECISION;
DECLARE VARIABLE AMT DOUBLE PRECISION;
DECLARE VARIABLE NARR VARCHAR(500);
DECLARE VARIABLE HANDED BOOLEAN = FALSE;
DECLARE VARIABLE LDP DOUBLE PRECISION;
BEGIN
  DELETE FROM I_TRANSPROD WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :TRAN_NO;
  SELECT FIRST 1 IV_AC_POSTING FROM I_SETTINGS INTO :IVP;
  SELECT FIN_YR_CODE, INVNO, INVDATE, COALESCE(NULLIF(CONV_RATE, 0), 1), AC_CODE, COALESCE(DISC_PER, 0), PM_ID,
         COALESCE(RECEIVED_AMOUNT, 0), TAX_INCLUSIVE, ADVANCE_INVNO, TRAN_STATUS
  FROM I_INVMAS WHERE INVKEY = :TRAN_NO
  INTO :FY, :INVNO, :INVDATE, :RATE, :ACC, :DP, :PMID, :RCV, :INCL, :ADVNO, :MSTATUS;
  IF (INVNO IS NULL) THEN EXIT;
  LDP = IIF(INCL = 'Y', DP, 0);
  SELECT PM_TYPE, PM_AC_CODE, TAX_CODE FROM PAYMENT_METHOD WHERE PM_ID = :PMID INTO :PMTYPE, :PMAC, :PMTAX;
  EXECUTE PROCEDURE PROC_IV_VOUCHER(:FY, :TRAN_CODE, :INVNO, :MSTATUS) RETURNING_VALUES :VNO, :CANCELLED, :VDATE;
  ACTIVE = VNO IS NOT NULL AND NOT CANCELLED;
  IF (ACTIVE) THEN DELETE FROM TRANDET WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :VNO;

  FOR SELECT SLKEY, PRODKEY, QUANTITY, PRICE, LOCKEY, UNITKEY, DOKEY, DOSLKEY, COALESCE(DISC_AMOUNT, 0)
      FROM I_INVDET WHERE INVKEY = :TRAN_NO ORDER BY SLKEY
      INTO :SL, :P, :QTY, :PRICE, :L, :U, :DOKEY, :DOSLKEY, :DISC
  DO
  BEGIN
    F = FUNC_LMFACTOR(U);
    Q = IIF(CANCELLED, 0, COALESCE(QTY, 0));
    BP = (COALESCE(PRICE, 0) - IIF(Q > 0 AND DISC > 0, DISC / NULLIF(Q, 0), 0)) / F * RATE;
    IF (DOKEY > 0) THEN
    BEGIN
      EXECUTE PROCEDURE PROC_IV_DOHANDOVER(:DOKEY, :DOSLKEY, :TRAN_NO, :SL, :BP, :ACC, :VDATE);
      HANDED = TRUE;
    END
    EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, :TRAN_CODE, :TRAN_NO, :SL, :L, :INVDATE, :INVNO, :Q * :F, :BP, :ACC,
                                           :VDATE);
  END

  IF (NOT ACTIVE) THEN EXIT;
  /* Goods handed over from a delivery order left stock on its earlier date: the purchases between then and
     now blend anew before this invoice takes its cost. */
  IF (HANDED) THEN EXECUTE PROCEDURE PROC_IV_SETTLE;

  /* The cost lines as a re-costing writes them, so that a re-costing run by the settling above leaves none
     twice. */
  EXECUTE PROCEDURE PROC_IV_RECOSTSALE(:TRAN_CODE, :TRAN_NO);

  FOR SELECT AC_CODE, DEPTCODE, JOB_NO, CCKEY, TAX_CODE, SUM(QUANTITY), SUM(QUANTITY * PRICE - COALESCE(DISC_AMOUNT, 0))
      FROM I_INVDET WHERE INVKEY = :TRAN_NO GROUP BY AC_CODE, CAC_CODE, DEPTCODE, JOB_NO, CCKEY, TAX_CODE
      INTO :LAC, :DEPT, :JOB, :CC, :TAXC, :TQ, :NET
  DO
    IF (TQ > 0) THEN
    BEGIN
      AMT = FUNC_IV_SALESNET(:NET, :LDP, :INCL, :TAXC);
      EXECUTE PROCEDURE PROC_IV_POSTLINE(:TRAN_CODE, :VNO, FUNC_IV_CONTRACTAC(:LAC, :JOB, :CC), 'C', :AMT * :RATE,
                                         :AMT, COALESCE(:DEPT, ''), COALESCE(:JOB, ''), COALESCE(:CC, 0), NULL, NULL,
                                         NULL, 'DJC');
    END

  FOR SELECT C.SAC_CODE, A.AMOUNT, A.NARRATION, A.DEPTCODE, A.JOB_NO, A.TAX_CODE
      FROM I_INVACC A LEFT JOIN I_CHARGES C ON C.CHARGEKEY = A.CHARGEKEY WHERE A.INVKEY = :TRAN_NO
      ORDER BY A.SLKEY, A.CHARGEKEY
      INTO :LAC, :NET, :NARR, :DEPT, :JOB, :TAXC
  DO
  BEGIN
    AMT = FUNC_IV_SALESNET(:NET, :LDP, :INCL, :TAXC);
    EXECUTE PROCEDURE PROC_IV_POSTLINE(:TRAN_CODE, :VNO, :LAC, 'C', :AMT * :RATE, :AMT, :DEPT, :JOB, NULL, NULL,
                                       NULL, :NARR, 'N');
  END

  EXECUTE PROCEDURE PROC_IV_TAXLINES(:TRAN_CODE, :TRAN_NO, 'L', :VNO, 'R', 'C', :INCL, :DP, :RATE, 1, 'Tax Posting');
  EXECUTE PROCEDURE PROC_IV_TAXLINES(:TRAN_CODE, :TRAN_NO, 'C', :VNO, 'R', 'C', :INCL, :DP, :RATE, 1, 'Tax Posting');

  IF (RCV > 0) THEN
  BEGIN
    IF (PMTYPE = 1) THEN
    BEGIN
      LAC = NULL;
      SELECT RAC_CODE, COALESCE(TAX_PERC, 0) FROM TAX WHERE TAX_CODE = :PMTAX INTO :LAC, :TP;
      AMT = RCV - RCV / (1 + COALESCE(TP, 0) / 100);
      NARR = 'Tax Posting reversal against advance payment Invoice# ' || COALESCE(ADVNO, '');
      EXECUTE PROCEDURE PROC_IV_POSTLINE(:TRAN_CODE, :VNO, :LAC, 'D', :AMT * :RATE, :AMT, NULL, NULL, NULL, :PMTAX,
                                         99, :NARR, 'T');
      UPDATE TRANDET SET NARRATION = :NARR
      WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :VNO AND AC_CODE || '' = :LAC AND TAX_CODE = :PMTAX AND DR_CR = 'D';
    END
    ELSE
      EXECUTE PROCEDURE PROC_IV_POSTLINE(:TRAN_CODE, :VNO, :PMAC, 'D', :RCV * :RATE, :RCV, NULL, NULL, NULL, '',
                                         NULL, NULL, 'N');
  END
  EXECUTE PROCEDURE PROC_IV_BALANCE(:TRAN_CODE, :VNO);
END^

/* Point-of-sale entries (7): stock out at the price without discount; while active the inventory and cost
   lines, the payments, the sales lines (without their tax where prices include it), the tax lines and the
   discount line. A cancelled entry takes its stock back and keeps its voucher's lines as they stood, as a
   cancelled invoice does. */
CREATE PROCEDURE PROC_UPDATE_POS (TRAN_CODE INTEGER, TRAN_NO INTEGER)
AS
DECLARE VARIABLE FY INTEGER;
DECLARE VARIABLE INVNO INTEGER;
DECLARE VARIABLE INVDATE TIMESTAMP;
DECLARE VARIABLE RATE DOUBLE PRECISION;
DECLARE VARIABLE ACC VARCHAR(8);
DECLARE VARIABLE HDISC DOUBLE PRECISION;
DECLARE VARIABLE DP DOUBLE PRECISION;
DECLARE VARIABLE INCL VARCHAR(1);
DECLARE VARIABLE TAXC VARCHAR(5);
DECLARE VARIABLE MSTATUS VARCHAR(1);
DECLARE VARIABLE VNO INTEGER;
DECLARE VARIABLE VDATE TIMESTAMP;
DECLARE VARIABLE CANCELLED BOOLEAN;
DECLARE VARIABLE SL INTEGER;
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE QTY DOUBLE PRECISION;
DECLARE VARIABLE PRICE DOUBLE PRECISION;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE U INTEGER;
DECLARE VARIABLE F DOUBLE PRECISION;
DECLARE VARIABLE DEPT VARCHAR(10);
DECLARE VARIABLE LAC VARCHAR(8);
DECLARE VARIABLE TQ DOUBLE PRECISION;
DECLARE VARIABLE NET DOUBLE PRECISION;
BEGIN
  DELETE FROM I_TRANSPROD WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :TRAN_NO;
  SELECT FIN_YR_CODE, INVNO, INVDATE, COALESCE(NULLIF(CONV_RATE, 0), 1), AC_CODE, COALESCE(DISC_AMOUNT, 0),
         COALESCE(DISC_PER, 0), TAX_INCLUSIVE, TRAN_STATUS
  FROM I_INVMAS WHERE INVKEY = :TRAN_NO INTO :FY, :INVNO, :INVDATE, :RATE, :ACC, :HDISC, :DP, :INCL, :MSTATUS;
  IF (INVNO IS NULL) THEN EXIT;
  EXECUTE PROCEDURE PROC_IV_VOUCHER(:FY, :TRAN_CODE, :INVNO, :MSTATUS) RETURNING_VALUES :VNO, :CANCELLED, :VDATE;
  IF (VNO IS NOT NULL AND NOT CANCELLED) THEN DELETE FROM TRANDET WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :VNO;

  FOR SELECT SLKEY, PRODKEY, QUANTITY, PRICE, LOCKEY, UNITKEY FROM I_INVDET WHERE INVKEY = :TRAN_NO ORDER BY SLKEY
      INTO :SL, :P, :QTY, :PRICE, :L, :U
  DO
  BEGIN
    F = FUNC_LMFACTOR(U);
    EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, :TRAN_CODE, :TRAN_NO, :SL, :L, :INVDATE, :INVNO,
                                           IIF(:CANCELLED, 0, COALESCE(:QTY, 0)) * :F,
                                           COALESCE(:PRICE, 0) / :F * :RATE, :ACC, :VDATE);
  END
  IF (CANCELLED) THEN EXIT;
  EXECUTE PROCEDURE PROC_IV_RECOSTSALE(:TRAN_CODE, :TRAN_NO);
  IF (VNO IS NULL) THEN EXIT;

  FOR SELECT AC_CODE, AMOUNT FROM I_INVPOS WHERE INVKEY = :TRAN_NO ORDER BY PAYKEY INTO :LAC, :NET
  DO
    IF (COALESCE(NET, 0) <> 0) THEN
      EXECUTE PROCEDURE PROC_IV_POSTLINE(:TRAN_CODE, :VNO, :LAC, IIF(:NET > 0, 'D', 'C'), ABS(:NET),
                                         ABS(:NET) / :RATE, NULL, NULL, NULL, NULL, NULL, NULL, 'N');

  FOR SELECT AC_CODE, DEPTCODE, TAX_CODE, SUM(QUANTITY), SUM(QUANTITY * PRICE - COALESCE(DISC_AMOUNT, 0))
      FROM I_INVDET WHERE INVKEY = :TRAN_NO GROUP BY AC_CODE, CAC_CODE, DEPTCODE, JOB_NO, TAX_CODE
      INTO :LAC, :DEPT, :TAXC, :TQ, :NET
  DO
    IF (TQ <> 0) THEN
    BEGIN
      NET = FUNC_IV_SALESNET(:NET, 0, :INCL, :TAXC);
      EXECUTE PROCEDURE PROC_IV_POSTLINE(:TRAN_CODE, :VNO, :LAC, IIF(:NET >= 0, 'C', 'D'), ABS(:NET) * :RATE,
                                         ABS(:NET), :DEPT, NULL, NULL, NULL, NULL, NULL, 'D');
    END
  EXECUTE PROCEDURE PROC_IV_TAXLINES(:TRAN_CODE, :TRAN_NO, 'L', :VNO, 'R', 'C', :INCL, :DP, :RATE, 1,
                                     'Tax Posting');

  IF (HDISC <> 0) THEN
  BEGIN
    SELECT FIRST 1 SALES_DISC_ACCODE FROM DEFA_AC INTO :LAC;
    EXECUTE PROCEDURE PROC_IV_POSTLINE(:TRAN_CODE, :VNO, :LAC, IIF(:HDISC > 0, 'D', 'C'), ABS(:HDISC) * :RATE,
                                       ABS(:HDISC), NULL, NULL, NULL, NULL, NULL, NULL, 'N');
  END
  EXECUTE PROCEDURE PROC_IV_BALANCE(:TRAN_CODE, :VNO);
END^

/* Touch point of sale (22), from I_POSMAS/I_POSDET; the document discount as on an invoice. */
CREATE PROCEDURE PROC_UPDATE_POSN (TRAN_CODE INTEGER, TRAN_NO INTEGER)
AS
DECLARE VARIABLE FY INTEGER;
DECLARE VARIABLE POSNO INTEGER;
DECLARE VARIABLE POSDATE TIMESTAMP;
DECLARE VARIABLE RATE DOUBLE PRECISION;
DECLARE VARIABLE ACC VARCHAR(8);
DECLARE VARIABLE DP DOUBLE PRECISION;
DECLARE VARIABLE INCL VARCHAR(1);
DECLARE VARIABLE MSTATUS VARCHAR(1);
DECLARE VARIABLE VNO INTEGER;
DECLARE VARIABLE VDATE TIMESTAMP;
DECLARE VARIABLE CANCELLED BOOLEAN;
DECLARE VARIABLE SL INTEGER;
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE QTY DOUBLE PRECISION;
DECLARE VARIABLE PRICE DOUBLE PRECISION;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE U INTEGER;
DECLARE VARIABLE F DOUBLE PRECISION;
DECLARE VARIABLE LAC VARCHAR(8);
DECLARE VARIABLE TAXC VARCHAR(5);
DECLARE VARIABLE NET DOUBLE PRECISION;
DECLARE VARIABLE AMT DOUBLE PRECISION;
BEGIN
  DELETE FROM I_TRANSPROD WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :TRAN_NO;
  SELECT FIN_YR_CODE, POSNO, POSDATE, COALESCE(NULLIF(CONV_RATE, 0), 1), AC_CODE, COALESCE(DISC_PER, 0),
         TAX_INCLUSIVE, TRAN_STATUS
  FROM I_POSMAS WHERE POSKEY = :TRAN_NO INTO :FY, :POSNO, :POSDATE, :RATE, :ACC, :DP, :INCL, :MSTATUS;
  IF (POSNO IS NULL) THEN EXIT;
  EXECUTE PROCEDURE PROC_IV_VOUCHER(:FY, :TRAN_CODE, :POSNO, :MSTATUS) RETURNING_VALUES :VNO, :CANCELLED, :VDATE;
  IF (VNO IS NOT NULL) THEN DELETE FROM TRANDET WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :VNO;

  FOR SELECT SLKEY, PRODKEY, QUANTITY, PRICE, LOCKEY, UNITKEY FROM I_POSDET WHERE POSKEY = :TRAN_NO ORDER BY SLKEY
      INTO :SL, :P, :QTY, :PRICE, :L, :U
  DO
  BEGIN
    F = FUNC_LMFACTOR(U);
    EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, :TRAN_CODE, :TRAN_NO, :SL, :L, :POSDATE, :POSNO,
                                           IIF(:CANCELLED, 0, COALESCE(:QTY, 0)) * :F,
                                           COALESCE(:PRICE, 0) / :F * :RATE, :ACC, :VDATE);
  END
  EXECUTE PROCEDURE PROC_IV_RECOSTSALE(:TRAN_CODE, :TRAN_NO);
  IF (VNO IS NULL OR CANCELLED) THEN EXIT;

  FOR SELECT AC_CODE, TAX_CODE, SUM(QUANTITY * PRICE - COALESCE(DISC_AMOUNT, 0))
      FROM I_POSDET WHERE POSKEY = :TRAN_NO GROUP BY AC_CODE, TAX_CODE INTO :LAC, :TAXC, :NET
  DO
  BEGIN
    AMT = FUNC_IV_SALESNET(:NET, IIF(:INCL = 'Y', :DP, 0), :INCL, :TAXC);
    IF (AMT <> 0) THEN
      EXECUTE PROCEDURE PROC_IV_POSTLINE(:TRAN_CODE, :VNO, :LAC, IIF(:AMT >= 0, 'C', 'D'), ABS(:AMT) * :RATE,
                                         ABS(:AMT), NULL, NULL, NULL, :TAXC, NULL, NULL, 'T');
  END
  /* Tax on the same net as the sales lines (line discount included), so the voucher balances. */
  EXECUTE PROCEDURE PROC_IV_TAXLINES(:TRAN_CODE, :TRAN_NO, 'L', :VNO, 'P', 'C', :INCL, :DP, :RATE, 1, 'Tax Posting');
  EXECUTE PROCEDURE PROC_IV_BALANCE(:TRAN_CODE, :VNO);
END^

CREATE PROCEDURE PROC_UPDATE_SALESRETURN (TRAN_CODE INTEGER, TRAN_NO INTEGER)
AS
DECLARE VARIABLE FY INTEGER;
DECLARE VARIABLE SRNO INTEGER;
DECLARE VARIABLE SRDATE TIMESTAMP;
DECLARE VARIABLE RATE DOUBLE PRECISION;
DECLARE VARIABLE ACC VARCHAR(8);
DECLARE VARIABLE DP DOUBLE PRECISION;
DECLARE VARIABLE INCL VARCHAR(1);
DECLARE VARIABLE MSTATUS VARCHAR(1);
DECLARE VARIABLE VNO INTEGER;
DECLARE VARIABLE VDATE TIMESTAMP;
DECLARE VARIABLE CANCELLED BOOLEAN;
DECLARE VARIABLE SL INTEGER;
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE QTY DOUBLE PRECISION;
DECLARE VARIABLE PRICE DOUBLE PRECISION;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE U INTEGER;
DECLARE VARIABLE DISC DOUBLE PRECISION;
DECLARE VARIABLE F DOUBLE PRECISION;
DECLARE VARIABLE Q DOUBLE PRECISION;
DECLARE VARIABLE DEPT VARCHAR(10);
DECLARE VARIABLE JOB VARCHAR(15);
DECLARE VARIABLE CC INTEGER;
DECLARE VARIABLE LAC VARCHAR(8);
DECLARE VARIABLE TAXC VARCHAR(5);
DECLARE VARIABLE NET DOUBLE PRECISION;
DECLARE VARIABLE AMT DOUBLE PRECISION;
DECLARE VARIABLE NARR VARCHAR(500);
BEGIN
  DELETE FROM I_TRANSPROD WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :TRAN_NO;
  SELECT FIN_YR_CODE, SRNO, SRDATE, COALESCE(NULLIF(CONV_RATE, 0), 1), AC_CODE, COALESCE(DISC_PER, 0),
         TAX_INCLUSIVE, TRAN_STATUS
  FROM I_SRMAS WHERE SRKEY = :TRAN_NO INTO :FY, :SRNO, :SRDATE, :RATE, :ACC, :DP, :INCL, :MSTATUS;
  IF (SRNO IS NULL) THEN EXIT;
  EXECUTE PROCEDURE PROC_IV_VOUCHER(:FY, :TRAN_CODE, :SRNO, :MSTATUS) RETURNING_VALUES :VNO, :CANCELLED, :VDATE;
  IF (VNO IS NOT NULL) THEN DELETE FROM TRANDET WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :VNO;

  FOR SELECT SLKEY, PRODKEY, QUANTITY, PRICE, LOCKEY, UNITKEY, COALESCE(DISC_AMOUNT, 0)
      FROM I_SRDET WHERE SRKEY = :TRAN_NO ORDER BY SLKEY
      INTO :SL, :P, :QTY, :PRICE, :L, :U, :DISC
  DO
  BEGIN
    F = FUNC_LMFACTOR(U);
    Q = IIF(CANCELLED, 0, COALESCE(QTY, 0));
    EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, :TRAN_CODE, :TRAN_NO, :SL, :L, :SRDATE, :SRNO, :Q * :F,
        (COALESCE(:PRICE, 0) - IIF(:Q <> 0, :DISC / NULLIF(:Q, 0), 0)) / :F * :RATE, :ACC, :VDATE);
  END
  /* The cost lines as a re-costing writes them, then the returned goods' lines. */
  EXECUTE PROCEDURE PROC_IV_RECOSTSALE(:TRAN_CODE, :TRAN_NO);
  IF (VNO IS NULL) THEN EXIT;
  FOR SELECT QUANTITY, PRICE, COALESCE(DISC_AMOUNT, 0), AC_CODE, DEPTCODE, JOB_NO, CCKEY, TAX_CODE
      FROM I_SRDET WHERE SRKEY = :TRAN_NO ORDER BY SLKEY
      INTO :QTY, :PRICE, :DISC, :LAC, :DEPT, :JOB, :CC, :TAXC
  DO
  BEGIN
    Q = IIF(CANCELLED, 0, COALESCE(QTY, 0));
    AMT = FUNC_IV_SALESNET(COALESCE(:PRICE, 0) * :Q - :DISC, :DP, :INCL, :TAXC);
    EXECUTE PROCEDURE PROC_IV_POSTLINE(:TRAN_CODE, :VNO, FUNC_IV_CONTRACTAC(:LAC, :JOB, :CC), 'D', :AMT * :RATE,
                                       :AMT, :DEPT, :JOB, :CC, NULL, NULL, NULL, 'DJC');
  END
  IF (CANCELLED) THEN EXIT;

  FOR SELECT C.SAC_CODE, A.AMOUNT, A.NARRATION, A.DEPTCODE, A.JOB_NO, A.TAX_CODE
      FROM I_SRACC A LEFT JOIN I_CHARGES C ON C.CHARGEKEY = A.CHARGEKEY WHERE A.SRKEY = :TRAN_NO
      ORDER BY A.SLKEY, A.CHARGEKEY INTO :LAC, :NET, :NARR, :DEPT, :JOB, :TAXC
  DO
  BEGIN
    AMT = FUNC_IV_SALESNET(:NET, :DP, :INCL, :TAXC);
    EXECUTE PROCEDURE PROC_IV_POSTLINE(:TRAN_CODE, :VNO, :LAC, 'D', :AMT * :RATE, :AMT, :DEPT, :JOB, NULL, NULL,
                                       NULL, :NARR, 'N');
  END
  EXECUTE PROCEDURE PROC_IV_TAXLINES(:TRAN_CODE, :TRAN_NO, 'L', :VNO, 'R', 'D', :INCL, :DP, :RATE, 1, NULL);
  EXECUTE PROCEDURE PROC_IV_TAXLINES(:TRAN_CODE, :TRAN_NO, 'C', :VNO, 'R', 'D', :INCL, :DP, :RATE, 1, NULL);
  EXECUTE PROCEDURE PROC_IV_BALANCE(:TRAN_CODE, :VNO);
END^

/* Delivery orders (32, 34, 39): each line leaves stock for what active invoices have not yet taken. */
CREATE PROCEDURE PROC_UPDATE_DELIVERYORDER (TRAN_CODE INTEGER, TRAN_NO INTEGER)
AS
DECLARE VARIABLE DONO INTEGER;
DECLARE VARIABLE DODATE TIMESTAMP;
DECLARE VARIABLE RATE DOUBLE PRECISION;
DECLARE VARIABLE ACC VARCHAR(8);
DECLARE VARIABLE MSTATUS VARCHAR(1);
DECLARE VARIABLE SL INTEGER;
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE QTY DOUBLE PRECISION;
DECLARE VARIABLE PRICE DOUBLE PRECISION;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE U INTEGER;
DECLARE VARIABLE DISC DOUBLE PRECISION;
DECLARE VARIABLE F DOUBLE PRECISION;
DECLARE VARIABLE INVOICED DOUBLE PRECISION;
DECLARE VARIABLE COST DOUBLE PRECISION;
DECLARE VARIABLE NOWD TIMESTAMP;
BEGIN
  SELECT DONO, DODATE, COALESCE(NULLIF(CONV_RATE, 0), 1), AC_CODE, TRAN_STATUS FROM I_DOMAS WHERE DOKEY = :TRAN_NO
  INTO :DONO, :DODATE, :RATE, :ACC, :MSTATUS;
  IF (DONO IS NULL) THEN EXIT;
  NOWD = CAST(DODATE AS DATE) + CURRENT_TIME;
  FOR SELECT SLKEY, PRODKEY, QUANTITY, PRICE, LOCKEY, UNITKEY, COALESCE(DISC_AMOUNT, 0)
      FROM I_DODET WHERE DOKEY = :TRAN_NO ORDER BY SLKEY INTO :SL, :P, :QTY, :PRICE, :L, :U, :DISC
  DO
  BEGIN
    F = FUNC_LMFACTOR(U);
    INVOICED = FUNC_IV_DOINVOICED(:TRAN_NO, :SL, :P);
    UPDATE I_DODET SET INVQUANTITY = :INVOICED WHERE DOKEY = :TRAN_NO AND SLKEY = :SL
      AND INVQUANTITY IS DISTINCT FROM :INVOICED;
    EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, :TRAN_CODE, :TRAN_NO, :SL, :L, :DODATE, :DONO,
        IIF(:MSTATUS = 'C', 0, MAXVALUE(COALESCE(:QTY, 0) * :F - :INVOICED, 0)),
        (COALESCE(:PRICE, 0) - IIF(COALESCE(:QTY, 0) <> 0, :DISC / NULLIF(:QTY, 0), 0)) / :F * :RATE, :ACC, :NOWD);
    SELECT AVGCOST FROM PROC_GETAVGCOST(:P, :DODATE, :TRAN_CODE, :TRAN_NO) INTO :COST;
    UPDATE I_DODET SET COST = :COST WHERE DOKEY = :TRAN_NO AND SLKEY = :SL;
  END
END^

CREATE PROCEDURE PROC_UPDATE_DELIVERYRETURN (TRAN_CODE INTEGER, TRAN_NO INTEGER)
AS
DECLARE VARIABLE RNO INTEGER;
DECLARE VARIABLE RDATE TIMESTAMP;
DECLARE VARIABLE RATE DOUBLE PRECISION;
DECLARE VARIABLE ACC VARCHAR(8);
DECLARE VARIABLE MSTATUS VARCHAR(1);
DECLARE VARIABLE SL INTEGER;
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE QTY DOUBLE PRECISION;
DECLARE VARIABLE PRICE DOUBLE PRECISION;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE U INTEGER;
DECLARE VARIABLE DOKEY INTEGER;
DECLARE VARIABLE DODATE TIMESTAMP;
DECLARE VARIABLE F DOUBLE PRECISION;
BEGIN
  SELECT DORETNO, DORETDATE, COALESCE(NULLIF(CONV_RATE, 0), 1), AC_CODE, TRAN_STATUS FROM I_DORETMAS
  WHERE DORETKEY = :TRAN_NO INTO :RNO, :RDATE, :RATE, :ACC, :MSTATUS;
  IF (RNO IS NULL) THEN EXIT;
  FOR SELECT SLKEY, PRODKEY, QUANTITY, PRICE, LOCKEY, UNITKEY, DOKEY
      FROM I_DORETDET WHERE DORETKEY = :TRAN_NO ORDER BY SLKEY INTO :SL, :P, :QTY, :PRICE, :L, :U, :DOKEY
  DO
  BEGIN
    F = FUNC_LMFACTOR(U);
    DODATE = NULL;
    SELECT DODATE FROM I_DOMAS WHERE DOKEY = :DOKEY INTO :DODATE;
    EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, :TRAN_CODE, :TRAN_NO, :SL, :L, COALESCE(:DODATE, :RDATE), :RNO,
        IIF(:MSTATUS = 'C', 0, COALESCE(:QTY, 0) * :F), COALESCE(:PRICE, 0) / :F * :RATE, :ACC,
        CAST(COALESCE(:DODATE, :RDATE) AS DATE) + CURRENT_TIME);
  END
END^

/* Stock issues (20) and job cards (24): out at cost, inventory against the line's expense account. */
CREATE PROCEDURE PROC_UPDATE_STOCKISSUE (TRAN_CODE INTEGER, TRAN_NO INTEGER)
AS
DECLARE VARIABLE IVP SMALLINT;
DECLARE VARIABLE PROJAC VARCHAR(8);
DECLARE VARIABLE FY INTEGER;
DECLARE VARIABLE INVNO INTEGER;
DECLARE VARIABLE INVDATE TIMESTAMP;
DECLARE VARIABLE ACC VARCHAR(8);
DECLARE VARIABLE MSTATUS VARCHAR(1);
DECLARE VARIABLE VNO INTEGER;
DECLARE VARIABLE VDATE TIMESTAMP;
DECLARE VARIABLE CANCELLED BOOLEAN;
DECLARE VARIABLE SL INTEGER;
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE QTY DOUBLE PRECISION;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE U INTEGER;
DECLARE VARIABLE F DOUBLE PRECISION;
DECLARE VARIABLE COST DOUBLE PRECISION;
DECLARE VARIABLE DEPT VARCHAR(10);
DECLARE VARIABLE JOB VARCHAR(15);
DECLARE VARIABLE CC INTEGER;
DECLARE VARIABLE IAC VARCHAR(8);
DECLARE VARIABLE CAC VARCHAR(8);
BEGIN
  DELETE FROM I_TRANSPROD WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :TRAN_NO;
  SELECT FIRST 1 IV_AC_POSTING, PROJECTACCODE FROM I_SETTINGS INTO :IVP, :PROJAC;
  SELECT FIN_YR_CODE, INVNO, INVDATE, AC_CODE, TRAN_STATUS FROM I_INVMAS WHERE INVKEY = :TRAN_NO
  INTO :FY, :INVNO, :INVDATE, :ACC, :MSTATUS;
  IF (INVNO IS NULL) THEN EXIT;
  EXECUTE PROCEDURE PROC_IV_VOUCHER(:FY, :TRAN_CODE, :INVNO, :MSTATUS) RETURNING_VALUES :VNO, :CANCELLED, :VDATE;
  IF (VNO IS NOT NULL) THEN DELETE FROM TRANDET WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :VNO;

  FOR SELECT D.SLKEY, D.PRODKEY, D.QUANTITY, D.LOCKEY, D.UNITKEY, D.DEPTCODE, D.JOB_NO, D.CCKEY, D.CAC_CODE,
             P.IAC_CODE
      FROM I_INVDET D LEFT JOIN I_PRODUCT P ON P.PRODKEY = D.PRODKEY WHERE D.INVKEY = :TRAN_NO ORDER BY D.SLKEY
      INTO :SL, :P, :QTY, :L, :U, :DEPT, :JOB, :CC, :CAC, :IAC
  DO
  BEGIN
    F = FUNC_LMFACTOR(U);
    SELECT AVGCOST FROM PROC_GETAVGCOST(:P, :INVDATE, :TRAN_CODE, :TRAN_NO) INTO :COST;
    EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, :TRAN_CODE, :TRAN_NO, :SL, :L, :INVDATE, :INVNO,
                                           IIF(:CANCELLED, 0, COALESCE(:QTY, 0)) * :F, :COST, :ACC, :VDATE);
    /* COST is of one base unit, PRICE of the line's unit. */
    UPDATE I_INVDET SET COST = :COST, PRICE = :COST * :F WHERE INVKEY = :TRAN_NO AND SLKEY = :SL;
    IF (VNO IS NOT NULL) THEN
    BEGIN
      IF (IVP IS DISTINCT FROM 1) THEN
      BEGIN
        IAC = PROJAC;
        CAC = PROJAC;
      END
      EXECUTE PROCEDURE PROC_IV_COSTPAIR(:TRAN_CODE, :VNO, :IAC, :CAC, :COST * :F * COALESCE(:QTY, 0), 1, NULL, '',
                                         COALESCE(:DEPT, ''), COALESCE(:JOB, ''), COALESCE(:CC, 0), 'DJC');
    END
  END
  /* The header total is the lines' amounts at their cost, each at four decimals as the entry adds them;
     a job card's material cost is that total. */
  SELECT ROUND(COALESCE(SUM(ROUND(COALESCE(QUANTITY, 0) * ROUND(COALESCE(PRICE, 0), 4), 4)), 0), 4) FROM I_INVDET
  WHERE INVKEY = :TRAN_NO INTO :COST;
  UPDATE I_INVMAS SET AMOUNT = :COST WHERE INVKEY = :TRAN_NO AND AMOUNT IS DISTINCT FROM :COST;
  IF (TRAN_CODE = 24) THEN
    UPDATE JOB_DEPT SET MATERIAL_COST = :COST WHERE INVKEY = :TRAN_NO AND MATERIAL_COST IS DISTINCT FROM :COST;
END^

CREATE PROCEDURE PROC_UPDATE_JOBCARD (TRAN_CODE INTEGER, TRAN_NO INTEGER)
AS
BEGIN
  EXECUTE PROCEDURE PROC_UPDATE_STOCKISSUE(:TRAN_CODE, :TRAN_NO);
END^

SET TERM ; ^
SET TERM ^ ;

/* Goods received (36): one row per product and location, SERIAL_NO 1, of what purchases have not yet taken
   over. Each line's PCHQUANTITY becomes the base quantity of the active purchase lines drawn from it. */
CREATE PROCEDURE PROC_UPDATE_GRV (TRAN_CODE INTEGER, TRAN_NO INTEGER)
AS
DECLARE VARIABLE GRVNO INTEGER;
DECLARE VARIABLE GRVDATE TIMESTAMP;
DECLARE VARIABLE ACC VARCHAR(8);
DECLARE VARIABLE MSTATUS VARCHAR(1);
DECLARE VARIABLE SL INTEGER;
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE PURCHASED DOUBLE PRECISION;
DECLARE VARIABLE Q DOUBLE PRECISION;
BEGIN
  SELECT GRVNO, GRVDATE, AC_CODE, TRAN_STATUS FROM I_GRVMAS WHERE GRVKEY = :TRAN_NO
  INTO :GRVNO, :GRVDATE, :ACC, :MSTATUS;
  IF (GRVNO IS NULL) THEN EXIT;
  FOR SELECT SLKEY FROM I_GRVDET WHERE GRVKEY = :TRAN_NO INTO :SL
  DO
  BEGIN
    SELECT COALESCE(SUM(D.QUANTITY * FUNC_LMFACTOR(D.UNITKEY)), 0)
    FROM I_PCHDET D
    WHERE D.GRVKEY = :TRAN_NO AND D.GRVSLKEY = :SL
      AND EXISTS (SELECT 1 FROM I_PCHMAS M WHERE M.PCHKEY = D.PCHKEY AND M.TRAN_STATUS = 'A') INTO :PURCHASED;
    UPDATE I_GRVDET SET PCHQUANTITY = :PURCHASED WHERE GRVKEY = :TRAN_NO AND SLKEY = :SL
      AND PCHQUANTITY IS DISTINCT FROM :PURCHASED;
  END
  FOR SELECT PRODKEY, LOCKEY, SUM(COALESCE(QUANTITY, 0) * FUNC_LMFACTOR(UNITKEY) - COALESCE(PCHQUANTITY, 0))
      FROM I_GRVDET WHERE GRVKEY = :TRAN_NO GROUP BY PRODKEY, LOCKEY INTO :P, :L, :Q
  DO
    EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, 36, :TRAN_NO, 1, :L, :GRVDATE, :GRVNO,
                                           IIF(:MSTATUS = 'C', 0, MAXVALUE(:Q, 0)), 0, :ACC, CURRENT_TIMESTAMP);
END^

/* Purchases (2): one row per product and location at the landed cost of the tax-exclusive net, the same
   value the inventory (or purchase) account is debited with. */
CREATE PROCEDURE PROC_UPDATE_PURCHASE (TRAN_CODE INTEGER, TRAN_NO INTEGER)
AS
DECLARE VARIABLE IVP SMALLINT;
DECLARE VARIABLE FY INTEGER;
DECLARE VARIABLE PCHNO INTEGER;
DECLARE VARIABLE GDATE TIMESTAMP;
DECLARE VARIABLE RATE DOUBLE PRECISION;
DECLARE VARIABLE ACC VARCHAR(8);
DECLARE VARIABLE CF DOUBLE PRECISION;
DECLARE VARIABLE INCL VARCHAR(1);
DECLARE VARIABLE DP DOUBLE PRECISION;
DECLARE VARIABLE MSTATUS VARCHAR(1);
DECLARE VARIABLE VNO INTEGER;
DECLARE VARIABLE VDATE TIMESTAMP;
DECLARE VARIABLE CANCELLED BOOLEAN;
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE U INTEGER;
DECLARE VARIABLE BQ DOUBLE PRECISION;
DECLARE VARIABLE NET DOUBLE PRECISION;
DECLARE VARIABLE G INTEGER;
DECLARE VARIABLE DEPT VARCHAR(10);
DECLARE VARIABLE JOB VARCHAR(15);
DECLARE VARIABLE TAXC VARCHAR(5);
DECLARE VARIABLE AC VARCHAR(8);
DECLARE VARIABLE AMT DOUBLE PRECISION;
DECLARE VARIABLE CRATE DOUBLE PRECISION;
DECLARE VARIABLE PAID VARCHAR(1);
DECLARE VARIABLE NARR VARCHAR(500);
DECLARE VARIABLE ITEMS DOUBLE PRECISION;
DECLARE VARIABLE DISC DOUBLE PRECISION;
DECLARE VARIABLE NOVALUE BOOLEAN;
DECLARE VARIABLE GAC VARCHAR(8);
DECLARE VARIABLE GDEPT VARCHAR(10);
DECLARE VARIABLE GJOB VARCHAR(15);
BEGIN
  SELECT FIRST 1 IV_AC_POSTING FROM I_SETTINGS INTO :IVP;
  SELECT FIN_YR_CODE, PCHNO, COALESCE(GRVDATE, PCHDATE), COALESCE(NULLIF(CONV_RATE, 0), 1), AC_CODE,
         COALESCE(NULLIF(COSTFACTOR, 0), 1), TAX_INCLUSIVE, COALESCE(DISC_PER, 0), TRAN_STATUS,
         COALESCE(AMOUNT, 0), COALESCE(DISC_AMOUNT, 0)
  FROM I_PCHMAS WHERE PCHKEY = :TRAN_NO
  INTO :FY, :PCHNO, :GDATE, :RATE, :ACC, :CF, :INCL, :DP, :MSTATUS, :ITEMS, :DISC;
  IF (PCHNO IS NULL) THEN EXIT;
  /* Lines without value carry neither the charges nor the discount (their cost factor is 1). */
  NOVALUE = NOT (ITEMS > 0);
  EXECUTE PROCEDURE PROC_IV_VOUCHER(:FY, :TRAN_CODE, :PCHNO, :MSTATUS) RETURNING_VALUES :VNO, :CANCELLED, :VDATE;

  FOR SELECT PRODKEY, LOCKEY, SUM(COALESCE(QUANTITY, 0) * FUNC_LMFACTOR(UNITKEY)),
             SUM((COALESCE(QUANTITY, 0) * COALESCE(PRICE, 0) - COALESCE(DISC_AMOUNT, 0))
                 / IIF(:INCL = 'Y', 1 + FUNC_TAXPERC(TAX_CODE) / 100, 1))
      FROM I_PCHDET WHERE PCHKEY = :TRAN_NO GROUP BY PRODKEY, LOCKEY INTO :P, :L, :BQ, :NET
  DO
    EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, 2, :TRAN_NO, 1, :L, :GDATE, :PCHNO, IIF(:CANCELLED, 0, :BQ),
        IIF(:BQ <> 0, :NET / NULLIF(:BQ, 0), 0) * :RATE * :CF, :ACC, :VDATE);

  /* Goods received drawn into this purchase hand their stock over (in every status of the purchase). */
  FOR SELECT DISTINCT GRVKEY FROM I_PCHDET WHERE PCHKEY = :TRAN_NO AND GRVKEY + 0 > 0 INTO :G
  DO
    EXECUTE PROCEDURE PROC_UPDATE_GRV(36, :G);

  IF (VNO IS NULL) THEN EXIT;
  DELETE FROM TRANDET WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :VNO;
  IF (CANCELLED) THEN EXIT;

  FOR SELECT D.PRODKEY, D.UNITKEY, D.DEPTCODE, D.JOB_NO, D.TAX_CODE,
             SUM(COALESCE(D.QUANTITY, 0) * COALESCE(D.PRICE, 0) - COALESCE(D.DISC_AMOUNT, 0))
      FROM I_PCHDET D WHERE D.PCHKEY = :TRAN_NO GROUP BY D.PRODKEY, D.UNITKEY, D.DEPTCODE, D.JOB_NO, D.TAX_CODE
      INTO :P, :U, :DEPT, :JOB, :TAXC, :NET
  DO
  BEGIN
    IF (INCL = 'Y') THEN NET = NET / (1 + FUNC_TAXPERC(TAXC) / 100);
    AC = NULL;
    SELECT IIF(:IVP = 1, IAC_CODE, PAC_CODE) FROM I_PRODUCT WHERE PRODKEY = :P INTO :AC;
    EXECUTE PROCEDURE PROC_IV_POSTLINE(:TRAN_CODE, :VNO, :AC, 'D', :NET * :RATE * :CF, :NET * :CF, :DEPT, :JOB,
                                       NULL, NULL, NULL, NULL, 'DJ');
  END

  FOR SELECT C.PAC_CODE, A.AMOUNT, COALESCE(NULLIF(A.CONV_RATE, 0), 1), A.PAIDTOSUP, A.NARRATION, A.DEPTCODE,
             A.JOB_NO
      FROM I_PCHAMT A LEFT JOIN I_CHARGES C ON C.CHARGEKEY = A.CHARGEKEY
      WHERE A.PCHKEY = :TRAN_NO AND (:NOVALUE OR A.PAIDTOSUP IS DISTINCT FROM 'Y') ORDER BY A.SLKEY, A.CHARGEKEY
      INTO :AC, :AMT, :CRATE, :PAID, :NARR, :DEPT, :JOB
  DO
  BEGIN
    AMT = COALESCE(AMT, 0) * CRATE;
    /* Lines without value: what they would have carried (with inventory posting every charge, else those
       paid to the supplier) is debited to the charge's own account. */
    IF (NOVALUE AND (IVP = 1 OR PAID = 'Y')) THEN
      EXECUTE PROCEDURE PROC_IV_POSTLINE(:TRAN_CODE, :VNO, :AC, 'D', :AMT, :AMT / :RATE, :DEPT, :JOB, NULL, NULL,
                                         NULL, :NARR, 'N');
    IF (PAID = 'Y') THEN
      CONTINUE;
    IF (IVP = 1) THEN
      EXECUTE PROCEDURE PROC_IV_POSTLINE(:TRAN_CODE, :VNO, :AC, 'C', :AMT, :AMT / :RATE, :DEPT, :JOB, NULL, NULL,
                                         NULL, :NARR, 'N');
    ELSE IF (NOT NOVALUE) THEN
    BEGIN
      /* Taken off the goods' line of the charge's department and job, else off the last goods' line, as a
         posted line merging into it. */
      GAC = NULL;
      SELECT FIRST 1 AC_CODE, DEPTCODE, JOB_NO FROM TRANDET
      WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :VNO AND DR_CR = 'D' AND TRAN_TYPE_ID IS NULL
        AND DEPTCODE IS NOT DISTINCT FROM :DEPT AND JOB_NO IS NOT DISTINCT FROM :JOB
      ORDER BY SERIAL_NO DESC INTO :GAC, :GDEPT, :GJOB;
      IF (GAC IS NULL) THEN
        SELECT FIRST 1 AC_CODE, DEPTCODE, JOB_NO FROM TRANDET
        WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :VNO AND DR_CR = 'D' AND TRAN_TYPE_ID IS NULL
        ORDER BY SERIAL_NO DESC INTO :GAC, :GDEPT, :GJOB;
      IF (GAC IS NOT NULL) THEN
        EXECUTE PROCEDURE PROC_IV_POSTLINE(:TRAN_CODE, :VNO, :GAC, 'D', -:AMT, -:AMT / :RATE, :GDEPT, :GJOB,
                                           NULL, NULL, NULL, NULL,
                                           IIF(:GDEPT IS NULL, '', 'D') || IIF(:GJOB IS NULL, '', 'J'));
    END
  END
  IF (NOVALUE AND DISC <> 0) THEN
  BEGIN
    AC = NULL;
    SELECT FIRST 1 TRIM(PURCH_DISC_ACCODE) FROM DEFA_AC INTO :AC;
    EXECUTE PROCEDURE PROC_IV_POSTLINE(:TRAN_CODE, :VNO, :AC, 'C', :DISC * :RATE, :DISC, NULL, NULL, NULL, NULL,
                                       NULL, NULL, 'N');
  END

  EXECUTE PROCEDURE PROC_IV_TAXLINES(:TRAN_CODE, :TRAN_NO, 'L', :VNO, 'P', 'D', :INCL, :DP, :RATE, 1, 'Tax Posting');
  EXECUTE PROCEDURE PROC_IV_TAXLINES(:TRAN_CODE, :TRAN_NO, 'C', :VNO, 'P', 'D', :INCL, 0, :RATE, :RATE, 'Tax Posting');
  EXECUTE PROCEDURE PROC_IV_BALANCE(:TRAN_CODE, :VNO);
END^

/* Purchase returns (10): out at the cost of the return date. The difference between the return's own
   amount (net of its document discount) and the inventory value goes to the purchase difference account. */
CREATE PROCEDURE PROC_UPDATE_PURCHASERETURN (TRAN_CODE INTEGER, TRAN_NO INTEGER)
AS
DECLARE VARIABLE IVP SMALLINT;
DECLARE VARIABLE PROJAC VARCHAR(8);
DECLARE VARIABLE FY INTEGER;
DECLARE VARIABLE PRNO INTEGER;
DECLARE VARIABLE PRDATE TIMESTAMP;
DECLARE VARIABLE RATE DOUBLE PRECISION;
DECLARE VARIABLE ACC VARCHAR(8);
DECLARE VARIABLE INCL VARCHAR(1);
DECLARE VARIABLE DP DOUBLE PRECISION;
DECLARE VARIABLE DAMT DOUBLE PRECISION;
DECLARE VARIABLE MSTATUS VARCHAR(1);
DECLARE VARIABLE VNO INTEGER;
DECLARE VARIABLE VDATE TIMESTAMP;
DECLARE VARIABLE CANCELLED BOOLEAN;
DECLARE VARIABLE SL INTEGER;
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE QTY DOUBLE PRECISION;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE U INTEGER;
DECLARE VARIABLE F DOUBLE PRECISION;
DECLARE VARIABLE COST DOUBLE PRECISION;
DECLARE VARIABLE V DOUBLE PRECISION;
DECLARE VARIABLE T DOUBLE PRECISION;
DECLARE VARIABLE D DOUBLE PRECISION;
DECLARE VARIABLE DEPT VARCHAR(10);
DECLARE VARIABLE JOB VARCHAR(15);
DECLARE VARIABLE AC VARCHAR(8);
DECLARE VARIABLE AMT DOUBLE PRECISION;
DECLARE VARIABLE MAMT DOUBLE PRECISION;
DECLARE VARIABLE MTAX DOUBLE PRECISION;
DECLARE VARIABLE NARR VARCHAR(500);
BEGIN
  DELETE FROM I_TRANSPROD WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :TRAN_NO;
  SELECT FIRST 1 IV_AC_POSTING, PROJECTACCODE FROM I_SETTINGS INTO :IVP, :PROJAC;
  SELECT FIN_YR_CODE, PRNO, PRDATE, COALESCE(NULLIF(CONV_RATE, 0), 1), AC_CODE, TAX_INCLUSIVE, COALESCE(DISC_PER, 0),
         COALESCE(DISC_AMOUNT, 0), COALESCE(AMOUNT, 0), COALESCE(TAX_AMOUNT, 0), TRAN_STATUS
  FROM I_PRMAS WHERE PRKEY = :TRAN_NO
  INTO :FY, :PRNO, :PRDATE, :RATE, :ACC, :INCL, :DP, :DAMT, :MAMT, :MTAX, :MSTATUS;
  IF (PRNO IS NULL) THEN EXIT;
  EXECUTE PROCEDURE PROC_IV_VOUCHER(:FY, :TRAN_CODE, :PRNO, :MSTATUS) RETURNING_VALUES :VNO, :CANCELLED, :VDATE;
  IF (VNO IS NOT NULL) THEN DELETE FROM TRANDET WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :VNO;
  T = 0;
  FOR SELECT D.SLKEY, D.PRODKEY, D.QUANTITY, D.LOCKEY, D.UNITKEY, D.DEPTCODE, D.JOB_NO,
             IIF(:IVP = 1, P.IAC_CODE, P.PAC_CODE)
      FROM I_PRDET D LEFT JOIN I_PRODUCT P ON P.PRODKEY = D.PRODKEY WHERE D.PRKEY = :TRAN_NO ORDER BY D.SLKEY
      INTO :SL, :P, :QTY, :L, :U, :DEPT, :JOB, :AC
  DO
  BEGIN
    F = FUNC_LMFACTOR(U);
    SELECT AVGCOST FROM PROC_GETAVGCOST(:P, :PRDATE, :TRAN_CODE, :TRAN_NO) INTO :COST;
    EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, :TRAN_CODE, :TRAN_NO, :SL, :L, :PRDATE, :PRNO,
                                           IIF(:CANCELLED, 0, COALESCE(:QTY, 0)) * :F, :COST, :ACC, :VDATE);
    UPDATE I_PRDET SET COST = :COST WHERE PRKEY = :TRAN_NO AND SLKEY = :SL;
    V = COST * F * COALESCE(QTY, 0);
    T = T + V / RATE;
    IF (VNO IS NOT NULL) THEN
      EXECUTE PROCEDURE PROC_IV_POSTLINE(:TRAN_CODE, :VNO, :AC, 'C', :V, :V / :RATE, :DEPT, :JOB, NULL, NULL, NULL,
                                         NULL, 'DJ');
  END
  IF (VNO IS NULL OR CANCELLED) THEN EXIT;

  FOR SELECT C.PAC_CODE, A.AMOUNT, A.NARRATION, A.DEPTCODE, A.JOB_NO
      FROM I_PRAMT A LEFT JOIN I_CHARGES C ON C.CHARGEKEY = A.CHARGEKEY
      WHERE A.PRKEY = :TRAN_NO AND A.PAIDTOSUP IS DISTINCT FROM 'Y' ORDER BY A.SLKEY, A.CHARGEKEY
      INTO :AC, :AMT, :NARR, :DEPT, :JOB
  DO
  BEGIN
    AMT = COALESCE(AMT, 0);
    EXECUTE PROCEDURE PROC_IV_POSTLINE(:TRAN_CODE, :VNO, :AC, 'D', :AMT * :RATE, :AMT, :DEPT, :JOB, NULL, NULL,
                                       NULL, :NARR, 'N');
    T = T - AMT;
  END
  D = MAMT - DAMT - IIF(INCL = 'Y', MTAX, 0);
  IF (ROUND(D - T, 6) <> 0) THEN
    EXECUTE PROCEDURE PROC_IV_POSTLINE(:TRAN_CODE, :VNO, :PROJAC, IIF(:D > :T, 'C', 'D'), ABS(:D - :T) * :RATE,
                                       ABS(:D - :T), NULL, NULL, NULL, NULL, NULL, NULL, 'N');
  EXECUTE PROCEDURE PROC_IV_TAXLINES(:TRAN_CODE, :TRAN_NO, 'L', :VNO, 'P', 'C', :INCL, :DP, :RATE, 1, 'Tax Posting');
  EXECUTE PROCEDURE PROC_IV_BALANCE(:TRAN_CODE, :VNO);
END^

/* Goods returns (37): each line out at cost on the date of the goods-received voucher it returns. */
CREATE PROCEDURE PROC_UPDATE_GRVRETURN (TRAN_CODE INTEGER, TRAN_NO INTEGER)
AS
DECLARE VARIABLE RNO INTEGER;
DECLARE VARIABLE RDATE TIMESTAMP;
DECLARE VARIABLE ACC VARCHAR(8);
DECLARE VARIABLE MSTATUS VARCHAR(1);
DECLARE VARIABLE SL INTEGER;
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE QTY DOUBLE PRECISION;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE U INTEGER;
DECLARE VARIABLE G INTEGER;
DECLARE VARIABLE GDATE TIMESTAMP;
BEGIN
  SELECT GRVRETNO, GRVRETDATE, AC_CODE, TRAN_STATUS FROM I_GRVRETMAS WHERE GRVRETKEY = :TRAN_NO
  INTO :RNO, :RDATE, :ACC, :MSTATUS;
  IF (RNO IS NULL) THEN EXIT;
  FOR SELECT SLKEY, PRODKEY, QUANTITY, LOCKEY, UNITKEY, GRVKEY FROM I_GRVRETDET WHERE GRVRETKEY = :TRAN_NO
      ORDER BY SLKEY INTO :SL, :P, :QTY, :L, :U, :G
  DO
  BEGIN
    GDATE = NULL;
    SELECT GRVDATE FROM I_GRVMAS WHERE GRVKEY = :G INTO :GDATE;
    EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, :TRAN_CODE, :TRAN_NO, :SL, :L, COALESCE(:GDATE, :RDATE), :RNO,
        IIF(:MSTATUS = 'C', 0, COALESCE(:QTY, 0) * FUNC_LMFACTOR(:U)), 0, :ACC,
        CAST(COALESCE(:GDATE, :RDATE) AS DATE) + CURRENT_TIME);
  END
END^

CREATE PROCEDURE PROC_UPDATE_STOCKADJUSTMENT (TRAN_CODE INTEGER, TRAN_NO INTEGER)
AS
DECLARE VARIABLE FY INTEGER;
DECLARE VARIABLE ADJNO INTEGER;
DECLARE VARIABLE ADJDATE TIMESTAMP;
DECLARE VARIABLE ACC VARCHAR(8);
DECLARE VARIABLE MSTATUS VARCHAR(1);
DECLARE VARIABLE VNO INTEGER;
DECLARE VARIABLE VDATE TIMESTAMP;
DECLARE VARIABLE CANCELLED BOOLEAN;
DECLARE VARIABLE SL INTEGER;
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE QTY DOUBLE PRECISION;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE U INTEGER;
DECLARE VARIABLE F DOUBLE PRECISION;
DECLARE VARIABLE COST DOUBLE PRECISION;
DECLARE VARIABLE V DOUBLE PRECISION;
DECLARE VARIABLE IAC VARCHAR(8);
BEGIN
  UPDATE I_ADJMAS SET TRAN_STATUS = TRAN_STATUS WHERE ADJKEY = :TRAN_NO;
  SELECT FIN_YR_CODE, ADJNO, ADJDATE, AC_CODE, TRAN_STATUS FROM I_ADJMAS WHERE ADJKEY = :TRAN_NO
  INTO :FY, :ADJNO, :ADJDATE, :ACC, :MSTATUS;
  IF (ADJNO IS NULL) THEN EXIT;
  EXECUTE PROCEDURE PROC_IV_VOUCHER(:FY, 41, :ADJNO, :MSTATUS) RETURNING_VALUES :VNO, :CANCELLED, :VDATE;
  DELETE FROM I_TRANSPROD WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :TRAN_NO;
  IF (VNO IS NOT NULL) THEN DELETE FROM TRANDET WHERE TRAN_CODE = 41 AND TRAN_NO = :VNO;
  FOR SELECT D.SLKEY, D.PRODKEY, COALESCE(D.QUANTITY, 0), D.LOCKEY, D.UNITKEY, P.IAC_CODE
      FROM I_ADJDET D LEFT JOIN I_PRODUCT P ON P.PRODKEY = D.PRODKEY WHERE D.ADJKEY = :TRAN_NO ORDER BY D.SLKEY
      INTO :SL, :P, :QTY, :L, :U, :IAC
  DO
  BEGIN
    IF (CANCELLED) THEN QTY = 0;
    F = FUNC_LMFACTOR(U);
    SELECT AVGCOST FROM PROC_GETAVGCOST(:P, :ADJDATE, :TRAN_CODE, :TRAN_NO) INTO :COST;
    EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, :TRAN_CODE, :TRAN_NO, :SL, :L, :ADJDATE, :ADJNO, :QTY * :F, :COST,
                                           :ACC, :VDATE);
    UPDATE I_ADJDET SET COST = :COST WHERE ADJKEY = :TRAN_NO AND SLKEY = :SL;
    IF (VNO IS NOT NULL AND TRIM(COALESCE(IAC, '')) <> '' AND TRIM(COALESCE(ACC, '')) <> '') THEN
    BEGIN
      V = COST * F * ABS(QTY);
      EXECUTE PROCEDURE PROC_IV_POSTLINE(41, :VNO, :IAC, IIF(:QTY >= 0, 'D', 'C'), :V, :V, NULL, NULL, NULL, NULL,
                                         NULL, NULL, 'N');
      EXECUTE PROCEDURE PROC_IV_POSTLINE(41, :VNO, :ACC, IIF(:QTY >= 0, 'C', 'D'), :V, :V, NULL, NULL, NULL, NULL,
                                         NULL, NULL, 'N');
    END
  END
  DELETE FROM I_TRANSPROD WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :TRAN_NO AND QUANTITY = 0;
END^

/* The stock issues, job cards and adjustments among the product's rows from AFROM on whose lines no longer
   hold the cost their rows now carry (a re-averaging moved it) are posted again, so that their lines, header
   total and voucher stand as a fresh posting leaves them. The sales of the days whose cost the rows from AFROM
   on can move whose lines no longer hold the cost of their day (PROC_GETAVGCOST) are re-costed with their cost-of-sales lines alone
   (PROC_IV_RECOSTSALE): their other lines, and the open items and settlements on them, stay. A document being
   posted (its rows at zero) is left to its own posting. */
ALTER PROCEDURE PROC_IV_RECOST (APRODKEY INTEGER, AFROM TIMESTAMP)
AS
DECLARE VARIABLE C SMALLINT;
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE DAY0 TIMESTAMP;
BEGIN
  IF (AFROM IS NULL) THEN EXIT;
  FOR SELECT DISTINCT T.TRAN_CODE, T.TRAN_NO FROM I_TRANSPROD T
      WHERE T.PRODKEY = :APRODKEY AND T.VOUCHER_DATE >= :AFROM AND T.TRAN_CODE + 0 IN (20, 24, 41)
        AND T.QUANTITY <> 0
        AND (EXISTS (SELECT 1 FROM I_INVDET D WHERE T.TRAN_CODE IN (20, 24) AND D.INVKEY = T.TRAN_NO
                       AND D.SLKEY = T.SERIAL_NO AND D.COST IS DISTINCT FROM T.AVGCOST)
             OR EXISTS (SELECT 1 FROM I_ADJDET D WHERE T.TRAN_CODE = 41 AND D.ADJKEY = T.TRAN_NO
                          AND D.SLKEY = T.SERIAL_NO AND D.COST IS DISTINCT FROM T.AVGCOST))
      INTO :C, :N
  DO
    IF (C = 41) THEN
      EXECUTE PROCEDURE PROC_UPDATE_STOCKADJUSTMENT(41, :N);
    ELSE
      EXECUTE PROCEDURE PROC_UPDATE_STOCKISSUE(:C, :N);
  /* A sale is valued at the average before 02:00 of its day (PROC_GETAVGCOST): rows from AFROM on move the
     cost of the sales of AFROM's day only when AFROM comes before that moment, else of the days after. */
  DAY0 = CAST(CAST(AFROM AS DATE) AS TIMESTAMP);
  IF (AFROM >= DATEADD(2 HOUR TO DAY0)) THEN DAY0 = DATEADD(1 DAY TO DAY0);
  FOR SELECT DISTINCT T.TRAN_CODE, T.TRAN_NO FROM I_TRANSPROD T
      WHERE T.PRODKEY = :APRODKEY AND T.VOUCHER_DATE >= :DAY0
        AND T.TRAN_CODE + 0 IN (1, 7, 11, 21, 22) AND T.QUANTITY <> 0
        AND (EXISTS (SELECT 1 FROM I_INVDET D JOIN I_PRODUCT R ON R.PRODKEY = D.PRODKEY
                     WHERE T.TRAN_CODE IN (1, 7, 21) AND D.INVKEY = T.TRAN_NO AND D.SLKEY = T.SERIAL_NO
                       AND (T.TRAN_CODE = 7 OR (D.QUANTITY > 0 AND R.ASSEMBLED IN (0, 3)))
                       AND D.COST IS DISTINCT FROM
                           (SELECT G.AVGCOST FROM PROC_GETAVGCOST(T.PRODKEY, T.VOUCHER_DATE, T.TRAN_CODE, T.TRAN_NO) G))
             OR EXISTS (SELECT 1 FROM I_SRDET D WHERE T.TRAN_CODE = 11 AND D.SRKEY = T.TRAN_NO
                          AND D.SLKEY = T.SERIAL_NO
                          AND D.COST IS DISTINCT FROM
                              (SELECT G.AVGCOST FROM PROC_GETAVGCOST(T.PRODKEY, T.VOUCHER_DATE, 11, T.TRAN_NO) G))
             OR EXISTS (SELECT 1 FROM I_POSDET D WHERE T.TRAN_CODE = 22 AND D.POSKEY = T.TRAN_NO
                          AND D.SLKEY = T.SERIAL_NO
                          AND D.COST IS DISTINCT FROM
                              (SELECT G.AVGCOST FROM PROC_GETAVGCOST(T.PRODKEY, T.VOUCHER_DATE, 22, T.TRAN_NO) G)))
      INTO :C, :N
  DO
    EXECUTE PROCEDURE PROC_IV_RECOSTSALE(:C, :N);
END^

CREATE PROCEDURE PROC_UPDATE_STOCKTRANSFER (TRAN_CODE INTEGER, TRAN_NO INTEGER)
AS
DECLARE VARIABLE TRNO INTEGER;
DECLARE VARIABLE TRDATE TIMESTAMP;
DECLARE VARIABLE FL INTEGER;
DECLARE VARIABLE TL INTEGER;
DECLARE VARIABLE MSTATUS VARCHAR(1);
DECLARE VARIABLE SL INTEGER;
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE QTY DOUBLE PRECISION;
DECLARE VARIABLE U INTEGER;
DECLARE VARIABLE Q DOUBLE PRECISION;
BEGIN
  SELECT TRNO, TRDATE, FLOCKEY, TLOCKEY, TRAN_STATUS FROM I_TRMAS WHERE TRKEY = :TRAN_NO
  INTO :TRNO, :TRDATE, :FL, :TL, :MSTATUS;
  IF (TRNO IS NULL) THEN EXIT;
  FOR SELECT SLKEY, PRODKEY, QUANTITY, UNITKEY FROM I_TRDET WHERE TRKEY = :TRAN_NO ORDER BY SLKEY
      INTO :SL, :P, :QTY, :U
  DO
  BEGIN
    Q = IIF(MSTATUS = 'C', 0, COALESCE(QTY, 0) * FUNC_LMFACTOR(U));
    EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, :TRAN_CODE, :TRAN_NO, :SL, :TL, :TRDATE, :TRNO, :Q, 0, '',
                                           CAST(:TRDATE AS DATE) + TIME '23:00:00');
    EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, :TRAN_CODE, :TRAN_NO, -:SL, :FL, :TRDATE, :TRNO, -:Q, 0, '',
                                           CAST(:TRDATE AS DATE) + TIME '23:05:00');
  END
END^

/* Saving, editing, cancelling or deleting a document: its earlier stock is taken out, it is posted as it
   now stands, the later rows of its products are re-averaged and the product masters refreshed. With
   I_SETTINGS.NSTOCK other than 1, a posting that leaves a product's stock at a location below zero, lower
   than it was before, is refused with E_INSUFFICIENT_STOCK. */
CREATE PROCEDURE PROC_UPDATESTOCK (TRAN_CODE INTEGER, TRAN_NO INTEGER, UPDATION_TYPE INTEGER)
AS
DECLARE VARIABLE OUTER_CALL BOOLEAN;
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE NSTOCK SMALLINT;
BEGIN
  OUTER_CALL = RDB$GET_CONTEXT('USER_TRANSACTION', 'MV_STOCK_POSTING') IS NULL;
  IF (OUTER_CALL) THEN
  BEGIN
    DELETE FROM I_STOCK_TOUCHED;
    RDB$SET_CONTEXT('USER_TRANSACTION', 'MV_STOCK_POSTING', IIF(UPDATION_TYPE = 0, '0', '1'));
  END

  /* The document's earlier rows leave first, and the averages after them follow before the document is
     valued again (an edit that moves it past a purchase is then costed at that purchase's new blend). */
  IF (UPDATION_TYPE = 0) THEN
  BEGIN
    UPDATE I_TRANSPROD SET QUANTITY = 0
    WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :TRAN_NO AND TRAN_CODE <> 0 AND QUANTITY <> 0;
    EXECUTE PROCEDURE PROC_IV_SETTLE;
  END

  IF (TRAN_CODE IN (1, 21)) THEN EXECUTE PROCEDURE PROC_UPDATE_SALES(:TRAN_CODE, :TRAN_NO);
  ELSE IF (TRAN_CODE = 7) THEN EXECUTE PROCEDURE PROC_UPDATE_POS(:TRAN_CODE, :TRAN_NO);
  ELSE IF (TRAN_CODE = 22) THEN EXECUTE PROCEDURE PROC_UPDATE_POSN(:TRAN_CODE, :TRAN_NO);
  ELSE IF (TRAN_CODE = 11) THEN EXECUTE PROCEDURE PROC_UPDATE_SALESRETURN(:TRAN_CODE, :TRAN_NO);
  ELSE IF (TRAN_CODE IN (32, 34, 39)) THEN EXECUTE PROCEDURE PROC_UPDATE_DELIVERYORDER(:TRAN_CODE, :TRAN_NO);
  ELSE IF (TRAN_CODE = 33) THEN EXECUTE PROCEDURE PROC_UPDATE_DELIVERYRETURN(:TRAN_CODE, :TRAN_NO);
  ELSE IF (TRAN_CODE = 20) THEN EXECUTE PROCEDURE PROC_UPDATE_STOCKISSUE(:TRAN_CODE, :TRAN_NO);
  ELSE IF (TRAN_CODE = 24) THEN EXECUTE PROCEDURE PROC_UPDATE_JOBCARD(:TRAN_CODE, :TRAN_NO);
  ELSE IF (TRAN_CODE = 2) THEN EXECUTE PROCEDURE PROC_UPDATE_PURCHASE(:TRAN_CODE, :TRAN_NO);
  ELSE IF (TRAN_CODE = 10) THEN EXECUTE PROCEDURE PROC_UPDATE_PURCHASERETURN(:TRAN_CODE, :TRAN_NO);
  ELSE IF (TRAN_CODE = 36) THEN EXECUTE PROCEDURE PROC_UPDATE_GRV(:TRAN_CODE, :TRAN_NO);
  ELSE IF (TRAN_CODE = 37) THEN EXECUTE PROCEDURE PROC_UPDATE_GRVRETURN(:TRAN_CODE, :TRAN_NO);
  ELSE IF (TRAN_CODE = 41) THEN EXECUTE PROCEDURE PROC_UPDATE_STOCKADJUSTMENT(:TRAN_CODE, :TRAN_NO);
  ELSE IF (TRAN_CODE = 40) THEN EXECUTE PROCEDURE PROC_UPDATE_STOCKTRANSFER(:TRAN_CODE, :TRAN_NO);

  IF (TRAN_CODE NOT IN (32, 34, 39, 36)) THEN
    DELETE FROM I_TRANSPROD WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :TRAN_NO AND TRAN_CODE <> 0 AND QUANTITY = 0;

  /* Every product whose rows moved, from the earliest date that moved since the last settling (new rows,
     also the rows of a delivery order or goods-received voucher handed over). */
  IF (UPDATION_TYPE = 0) THEN EXECUTE PROCEDURE PROC_IV_SETTLEOF(:TRAN_CODE, :TRAN_NO);

  IF (UPDATION_TYPE = 0) THEN
    FOR SELECT DISTINCT PRODKEY FROM I_STOCK_TOUCHED INTO :P
    DO
      EXECUTE PROCEDURE PROC_IV_REFRESHPROD(:P, IIF(:TRAN_CODE IN (1, 21, 22), 1, 0), IIF(:TRAN_CODE = 2, 1, 0));
  ELSE
    FOR SELECT PRODKEY, LOCKEY FROM I_STOCK_TOUCHED INTO :P, :L
    DO
      EXECUTE PROCEDURE PROC_UPDATEPRODMASTER(:P, :L);

  IF (OUTER_CALL) THEN
  BEGIN
    SELECT FIRST 1 NSTOCK FROM I_SETTINGS INTO :NSTOCK;
    IF (UPDATION_TYPE = 0 AND NSTOCK IS DISTINCT FROM 1 AND EXISTS (
          SELECT 1 FROM I_STOCK_TOUCHED T JOIN I_PRODLOC PL ON PL.PRODKEY = T.PRODKEY AND PL.LOCKEY = T.LOCKEY
          WHERE PL.LPKGSTOCK < -0.0005 AND PL.LPKGSTOCK < COALESCE(T.STOCK_BEFORE, 0) - 0.0005
          PLAN JOIN (T NATURAL, PL INDEX (I_PRODLOCPRIMARYKEY)))) THEN
      EXCEPTION E_INSUFFICIENT_STOCK;
    DELETE FROM I_STOCK_TOUCHED;
    RDB$SET_CONTEXT('USER_TRANSACTION', 'MV_STOCK_POSTING', NULL);
  END
  WHEN ANY DO
  BEGIN
    IF (OUTER_CALL) THEN RDB$SET_CONTEXT('USER_TRANSACTION', 'MV_STOCK_POSTING', NULL);
    EXCEPTION;
  END
END^

/* Purchases posted onto negative stock are moved back to the day of the product's latest earlier row: the
   purchase's GRVDATE becomes that day and the purchase is posted again, so its row is stamped into that day
   and the product's later rows are re-averaged. Only rows whose transaction code, account, product, base
   unit and location exist are moved. */
CREATE PROCEDURE PROC_UPDATE_GRV_DATE (FROMDATE DATE, TODATE DATE)
AS
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE VD TIMESTAMP;
DECLARE VARIABLE PD TIMESTAMP;
DECLARE VARIABLE STK DOUBLE PRECISION;
BEGIN
  FOR SELECT T.PRODKEY, T.TRAN_NO, T.VOUCHER_DATE FROM I_TRANSPROD T
      WHERE T.TRAN_CODE = 2 AND T.VOUCHER_DATE >= :FROMDATE AND T.VOUCHER_DATE < DATEADD(1 DAY TO :TODATE)
        AND EXISTS (SELECT 1 FROM TRANCTRL C WHERE C.TRAN_CODE = 2)
        AND EXISTS (SELECT 1 FROM ACMASTER A WHERE A.AC_CODE = T.AC_CODE)
        AND EXISTS (SELECT 1 FROM I_PRODUCT R JOIN I_UNIT U ON U.UNITKEY = R.LUNITKEY WHERE R.PRODKEY = T.PRODKEY)
        AND EXISTS (SELECT 1 FROM I_LOCATION L WHERE L.LOCKEY = T.LOCKEY)
      ORDER BY T.VOUCHER_DATE, T.TRAN_NO INTO :P, :N, :VD
  DO
  BEGIN
    /* The row may have moved already with another product of the same purchase. */
    SELECT FIRST 1 VOUCHER_DATE FROM I_TRANSPROD WHERE TRAN_CODE = 2 AND TRAN_NO = :N AND PRODKEY + 0 = :P INTO :VD;
    PD = NULL;
    STK = NULL;
    SELECT FIRST 1 VOUCHER_DATE, STOCK FROM VI_I_TRANSPROD
    WHERE PRODKEY = :P AND VOUCHER_DATE < :VD ORDER BY VOUCHER_DATE DESC INTO :PD, :STK;
    IF (PD IS NOT NULL AND STK < 0 AND CAST(PD AS DATE) < CAST(VD AS DATE)) THEN
    BEGIN
      UPDATE I_PCHMAS SET GRVDATE = CAST(:PD AS DATE) WHERE PCHKEY = :N;
      EXECUTE PROCEDURE PROC_UPDATESTOCK(2, :N, 0);
    END
  END
END^

/* Built cost of assembled products: each component's product cost times its quantity on the bill in base
   units (the line's unit factor applied, as postings apply it). */
CREATE PROCEDURE PROC_UPDATE_ASSEMBLY_COST
AS
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE C DOUBLE PRECISION;
BEGIN
  UPDATE I_PRODASM A SET PRICE = (SELECT LPKGCOST FROM I_PRODUCT P WHERE P.PRODKEY = A.RELPRODKEY);
  FOR SELECT PRODKEY FROM I_PRODUCT WHERE ASSEMBLED = 3 INTO :P
  DO
  BEGIN
    SELECT COALESCE(SUM(COALESCE(PRICE, 0) * COALESCE(QUANTITY, 0) * FUNC_LMFACTOR(UNITKEY)), 0) FROM I_PRODASM
    WHERE PRODKEY = :P INTO :C;
    UPDATE I_PRODUCT SET LPKGCOST = :C, STANDARD_COST = :C WHERE PRODKEY = :P;
  END
END^

CREATE PROCEDURE PROC_STANDARDCOST (VOUCHER_DATE DATE)
AS
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE C DOUBLE PRECISION;
DECLARE VARIABLE LC DOUBLE PRECISION;
BEGIN
  UPDATE I_PRODUCT SET COSTING_METHOD = 1 WHERE ASSEMBLED = 3;
  EXECUTE PROCEDURE PROC_UPDATE_ASSEMBLY_COST;
  FOR SELECT PRODKEY, LPKGCOST FROM I_PRODUCT WHERE ASSEMBLED = 3 INTO :P, :LC
  DO
  BEGIN
    C = NULL;
    SELECT FIRST 1 AVGCOST FROM I_TRANSPROD
    WHERE PRODKEY = :P AND VOUCHER_DATE < DATEADD(1 DAY TO CAST(:VOUCHER_DATE AS TIMESTAMP))
    ORDER BY PRODKEY DESC, VOUCHER_DATE DESC, TRAN_NO DESC, SERIAL_NO DESC INTO :C;
    IF (C IS NULL OR C = 0) THEN C = COALESCE(LC, 0);
    UPDATE OR INSERT INTO I_PRODCOST (PRODKEY, COST_DATE, COST) VALUES (:P, :VOUCHER_DATE, :C)
    MATCHING (PRODKEY, COST_DATE);
  END
END^

/* Spreads the consignment's cost lines over its active purchases in proportion to their base-currency net
   value and re-posts them. Only active purchases make the total; a total of zero is refused. */
CREATE PROCEDURE PROC_UPDATE_CONSCOST (CONSNO INTEGER)
AS
DECLARE VARIABLE CNO VARCHAR(20);
DECLARE VARIABLE BC VARCHAR(4);
DECLARE VARIABLE TOTAL DOUBLE PRECISION;
DECLARE VARIABLE CHARGEKEY INTEGER;
DECLARE VARIABLE PK INTEGER;
DECLARE VARIABLE NET DOUBLE PRECISION;
DECLARE VARIABLE RATE DOUBLE PRECISION;
DECLARE VARIABLE NDEC INTEGER;
DECLARE VARIABLE CAMT DOUBLE PRECISION;
DECLARE VARIABLE CTAX VARCHAR(5);
DECLARE VARIABLE CNT INTEGER;
DECLARE VARIABLE SHARE DOUBLE PRECISION;
DECLARE VARIABLE S INTEGER;
DECLARE VARIABLE AMT DOUBLE PRECISION;
DECLARE VARIABLE DISC DOUBLE PRECISION;
DECLARE VARIABLE DP DOUBLE PRECISION;
DECLARE VARIABLE INCL VARCHAR(1);
DECLARE VARIABLE CHARGES DOUBLE PRECISION;
DECLARE VARIABLE SUPCH DOUBLE PRECISION;
DECLARE VARIABLE ITAX DOUBLE PRECISION;
DECLARE VARIABLE CHTAX DOUBLE PRECISION;
DECLARE VARIABLE NP INTEGER;
DECLARE VARIABLE I INTEGER;
DECLARE VARIABLE LEFTOVER DOUBLE PRECISION;
BEGIN
  CNO = CAST(CONSNO AS VARCHAR(20));
  SELECT FIRST 1 BC_CODE FROM COMPANY INTO :BC;
  SELECT COALESCE(SUM((COALESCE(AMOUNT, 0) - COALESCE(DISC_AMOUNT, 0)) * COALESCE(NULLIF(CONV_RATE, 0), 1)), 0)
  FROM I_PCHMAS WHERE CONSNO = :CNO AND TRAN_STATUS = 'A' INTO :TOTAL;
  IF (TOTAL <= 0) THEN
    EXCEPTION E_CONSCOST 'The active purchases of consignment ' || :CNO || ' have no value to spread the costs over.';

  FOR SELECT PCHKEY FROM I_PCHMAS WHERE CONSNO = :CNO INTO :PK
  DO
    DELETE FROM I_PCHAMT WHERE PCHKEY = :PK AND SLKEY < 0;

  CHARGEKEY = NULL;
  SELECT FIRST 1 C.CHARGEKEY FROM I_CHARGES C JOIN I_SETTINGS S ON S.AAC_CODE = C.PAC_CODE ORDER BY C.CHARGEKEY
  INTO :CHARGEKEY;
  IF (CHARGEKEY IS NULL) THEN
    EXCEPTION E_CONSCOST 'No charge is booked to the consignment costing account.';

  /* Each charge line is spread over the purchases in key order; the last one takes what the rounded shares
     of the others left, so the shares add up to the charge. */
  SELECT COUNT(*) FROM I_PCHMAS
  WHERE CONSNO = :CNO AND TRAN_STATUS = 'A' AND COALESCE(AMOUNT, 0) - COALESCE(DISC_AMOUNT, 0) > 0 INTO :NP;
  CNT = 0;
  FOR SELECT D.AMOUNT, D.TAX_CODE FROM I_COST M JOIN I_COSTDET D ON D.COSTKEY = M.COSTKEY
      WHERE M.CONSNO = :CNO AND D.AMOUNT > 0
      PLAN SORT (JOIN (M INDEX (I_COST_IDX2), D INDEX (I_COSTDETPRIMARYKEY)))
      ORDER BY D.COSTKEY + 0, D.SLKEY + 0 INTO :CAMT, :CTAX
  DO
  BEGIN
    CNT = CNT - 1;
    LEFTOVER = CAMT;
    I = 0;
    FOR SELECT M.PCHKEY, COALESCE(M.AMOUNT, 0) - COALESCE(M.DISC_AMOUNT, 0),
               COALESCE(NULLIF(M.CONV_RATE, 0), 1), COALESCE(C.DECIMALS, 2)
        FROM I_PCHMAS M LEFT JOIN CURRENCY C ON C.CURRENCY_CODE = M.CURRENCY_CODE
        WHERE M.CONSNO = :CNO AND M.TRAN_STATUS = 'A' AND COALESCE(M.AMOUNT, 0) - COALESCE(M.DISC_AMOUNT, 0) > 0
        ORDER BY M.PCHKEY + 0 INTO :PK, :NET, :RATE, :NDEC
    DO
    BEGIN
      I = I + 1;
      IF (I = NP) THEN
        SHARE = ROUND(LEFTOVER, NDEC);
      ELSE
        SHARE = ROUND(ROUND(NET * RATE, NDEC) / TOTAL * CAMT, NDEC);
      LEFTOVER = LEFTOVER - SHARE;
      IF (SHARE > 0) THEN
      BEGIN
        S = NULL;
        SELECT FIRST 1 SLKEY FROM I_PCHAMT WHERE PCHKEY = :PK AND SLKEY < 0 AND TAX_CODE IS NOT DISTINCT FROM :CTAX
        INTO :S;
        IF (S IS NOT NULL) THEN
          UPDATE I_PCHAMT SET AMOUNT = AMOUNT + :SHARE WHERE PCHKEY = :PK AND SLKEY = :S AND CHARGEKEY = :CHARGEKEY;
        ELSE
          INSERT INTO I_PCHAMT (PCHKEY, SLKEY, CHARGEKEY, CURRENCY_CODE, CONV_RATE, AMOUNT, PAIDTOSUP, NARRATION,
                                TAX_CODE)
          VALUES (:PK, :CNT, :CHARGEKEY, :BC, 1, :SHARE, 'N', 'Consignment Costing no: ' || :CNO, :CTAX);
      END
    END
  END

  FOR SELECT M.PCHKEY, COALESCE(M.AMOUNT, 0), COALESCE(M.DISC_AMOUNT, 0), COALESCE(M.DISC_PER, 0),
             COALESCE(NULLIF(M.CONV_RATE, 0), 1), M.TAX_INCLUSIVE, COALESCE(C.DECIMALS, 2)
      FROM I_PCHMAS M LEFT JOIN CURRENCY C ON C.CURRENCY_CODE = M.CURRENCY_CODE
      WHERE M.CONSNO = :CNO ORDER BY M.PCHKEY + 0 INTO :PK, :AMT, :DISC, :DP, :RATE, :INCL, :NDEC
  DO
  BEGIN
    SELECT COALESCE(SUM(AMOUNT * COALESCE(NULLIF(CONV_RATE, 0), 1)), 0),
           COALESCE(SUM(IIF(PAIDTOSUP = 'Y', AMOUNT * COALESCE(NULLIF(CONV_RATE, 0), 1), 0)), 0)
    FROM I_PCHAMT WHERE PCHKEY = :PK INTO :CHARGES, :SUPCH;
    /* Tax codes as the purchase posting books them (TAX.PAC_CODE), so ACCAMOUNT matches its tax lines. */
    SELECT COALESCE(SUM(FUNC_TAXOF(L.NET, T.TAX_PERC, :INCL)), 0)
    FROM PROC_IV_TAXABLE(2, :PK, 'L') L LEFT JOIN TAX T ON T.TAX_CODE = L.TAX_CODE
    WHERE T.TAX_PERC > 0 AND TRIM(COALESCE(T.PAC_CODE, '')) <> '' INTO :ITAX;
    ITAX = ROUND(ITAX - ITAX * DP / 100, NDEC);
    SELECT COALESCE(SUM(FUNC_TAXOF(L.NET, T.TAX_PERC, :INCL)), 0)
    FROM PROC_IV_TAXABLE(2, :PK, 'C') L LEFT JOIN TAX T ON T.TAX_CODE = L.TAX_CODE
    WHERE T.TAX_PERC > 0 AND TRIM(COALESCE(T.PAC_CODE, '')) <> '' INTO :CHTAX;
    CHTAX = ROUND(CHTAX / RATE, NDEC);
    /* Supplier charges are in base currency; ACCAMOUNT is in the purchase's currency. */
    UPDATE I_PCHMAS SET
      COSTFACTOR = IIF(:AMT = 0, 1, (:AMT - :DISC + :CHARGES / :RATE) / NULLIF(:AMT, 0)),
      TOTCHARGEBC = :CHARGES,
      TAX_AMOUNT = :ITAX + :CHTAX,
      ACCAMOUNT = :AMT - :DISC + :SUPCH / :RATE + :ITAX + :CHTAX
    WHERE PCHKEY = :PK;
    EXECUTE PROCEDURE PROC_UPDATESTOCK(2, :PK, 0);
  END
END^

SET TERM ; ^
SET TERM ^ ;

/* The voucher header of an inventory document: rewritten where it stands (found by year, code and number
   before the change), created with a TRAN_NO from generator TRANNO when there is none. Its amounts are taken
   in the base currency's decimals and its document-currency amounts in the voucher currency's, as its lines
   are (PROC_IV_POSTLINE); at a rate of 1 both are the base amounts. */
CREATE PROCEDURE PROC_IV_WRITEHEAD (OFY INTEGER, OCODE INTEGER, ONO INTEGER, FY INTEGER, TCODE INTEGER,
    VNO INTEGER, VDATE TIMESTAMP, DUEDATE TIMESTAMP, AC VARCHAR(8), REFNO VARCHAR(200), CRREF VARCHAR(200),
    REFDATE TIMESTAMP, CRDATE TIMESTAMP, NARR VARCHAR(2000), CUR VARCHAR(4), RATE DOUBLE PRECISION,
    DRCR VARCHAR(1), AMT DOUBLE PRECISION, FCAMT DOUBLE PRECISION, DPERC DOUBLE PRECISION,
    DAMT DOUBLE PRECISION, DFCAMT DOUBLE PRECISION, STATUS VARCHAR(1), TERMS INTEGER, SMAN VARCHAR(20),
    USR VARCHAR(40), VERIFIED VARCHAR(1), TAXINCL VARCHAR(1), TAXAMT DOUBLE PRECISION, RCVAMT DOUBLE PRECISION,
    RCVAC VARCHAR(8), TTID INTEGER, BRANCH VARCHAR(20))
AS
DECLARE VARIABLE D INTEGER;
BEGIN
  AMT = ROUND(AMT, FUNC_BASEDECIMALS());
  DAMT = ROUND(DAMT, FUNC_BASEDECIMALS());
  IF (COALESCE(NULLIF(RATE, 0), 1) = 1) THEN
  BEGIN
    FCAMT = AMT;
    DFCAMT = DAMT;
  END
  ELSE
  BEGIN
    D = FUNC_CURDECIMALS(:CUR);
    FCAMT = ROUND(FCAMT, D);
    DFCAMT = ROUND(DFCAMT, D);
  END
  UPDATE TRANHEAD SET FIN_YR_CODE = :FY, TRAN_CODE = :TCODE, VOUCHER_NO = :VNO, TRAN_DATE = CURRENT_TIMESTAMP,
    USER_ID = LEFT(:USR, 20), LASTUSER = LEFT(:USR, 10), VOUCHER_DATE = :VDATE, DUE_DATE = :DUEDATE,
    AC_CODE = :AC, REF_DOC_NO = LEFT(:REFNO, 20), DOC_CR_REF = LEFT(:CRREF, 20), REF_DOC_DATE = :REFDATE,
    DOC_CR_DATE = :CRDATE, NARRATION = LEFT(:NARR, 500), CURRENCY_CODE = :CUR, CONV_RATE = :RATE, DR_CR = :DRCR,
    AMOUNT = :AMT, FC_AMOUNT = :FCAMT, DISC_PERC = :DPERC, DISC_AMOUNT = :DAMT, DISC_FC_AMOUNT = :DFCAMT,
    TRAN_STATUS = :STATUS, MODULECODE = 'I', TERMSKEY = :TERMS, SALESMAN_CODE = LEFT(:SMAN, 3),
    VERIFIED = :VERIFIED, TAX_INCLUSIVE = :TAXINCL, TAX_AMOUNT = :TAXAMT, RECEIVED_AMOUNT = :RCVAMT,
    RECEIVED_AC_CODE = :RCVAC, TRAN_TYPE_ID = :TTID, BRANCH_CODE = LEFT(:BRANCH, 10)
  WHERE FIN_YR_CODE = :OFY AND TRAN_CODE = :OCODE AND VOUCHER_NO = :ONO;
  IF (ROW_COUNT = 0) THEN
    INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, TRAN_DATE, TRAN_TYPE, TRAN_TYPE_ID, USER_ID, LASTUSER,
                          VOUCHER_NO, VOUCHER_DATE, DUE_DATE, AC_CODE, REF_DOC_NO, DOC_CR_REF, REF_DOC_DATE,
                          DOC_CR_DATE, NARRATION, CURRENCY_CODE, CONV_RATE, DR_CR, AMOUNT, FC_AMOUNT, DISC_PERC,
                          DISC_AMOUNT, DISC_FC_AMOUNT, TRAN_STATUS, MODULECODE, TERMSKEY, SALESMAN_CODE, VERIFIED,
                          TAX_INCLUSIVE, TAX_AMOUNT, RECEIVED_AMOUNT, RECEIVED_AC_CODE, BRANCH_CODE)
    VALUES (:TCODE, GEN_ID(TRANNO, 1), :FY, CURRENT_TIMESTAMP, 'N', :TTID, LEFT(:USR, 20), LEFT(:USR, 10), :VNO,
            :VDATE, :DUEDATE, :AC, LEFT(:REFNO, 20), LEFT(:CRREF, 20), :REFDATE, :CRDATE, LEFT(:NARR, 500), :CUR,
            :RATE, :DRCR, :AMT, :FCAMT, :DPERC, :DAMT, :DFCAMT, :STATUS, 'I', :TERMS, LEFT(:SMAN, 3), :VERIFIED,
            :TAXINCL, :TAXAMT, :RCVAMT, :RCVAC, LEFT(:BRANCH, 10));
END^

CREATE PROCEDURE PROC_IV_DELETEHEAD (FY INTEGER, TCODE INTEGER, VNO INTEGER)
AS
BEGIN
  DELETE FROM TRANHEAD WHERE FIN_YR_CODE = :FY AND TRAN_CODE = :TCODE AND VOUCHER_NO = :VNO;
END^

/* A document counts while it is written and not cancelled: ADOC 'O' purchase order, 'G' goods received,
   'P' purchase, 'D' delivery order, 'I' invoice and its kin. */
CREATE FUNCTION FUNC_IV_DOCACTIVE (ADOC VARCHAR(1), AKEY INTEGER) RETURNS BOOLEAN
AS
BEGIN
  RETURN CASE ADOC
    WHEN 'O' THEN EXISTS (SELECT 1 FROM I_POMAS WHERE POKEY = :AKEY AND TRAN_STATUS IS DISTINCT FROM 'C')
    WHEN 'G' THEN EXISTS (SELECT 1 FROM I_GRVMAS WHERE GRVKEY = :AKEY AND TRAN_STATUS IS DISTINCT FROM 'C')
    WHEN 'P' THEN EXISTS (SELECT 1 FROM I_PCHMAS WHERE PCHKEY = :AKEY AND TRAN_STATUS IS DISTINCT FROM 'C')
    WHEN 'D' THEN EXISTS (SELECT 1 FROM I_DOMAS WHERE DOKEY = :AKEY AND TRAN_STATUS IS DISTINCT FROM 'C')
    WHEN 'I' THEN EXISTS (SELECT 1 FROM I_INVMAS WHERE INVKEY = :AKEY AND TRAN_STATUS IS DISTINCT FROM 'C')
    ELSE FALSE END;
END^

/* What a product is reserved for: over the lines of the sales orders (code 31) that are not cancelled, each line's
   base quantity less what active deliveries and invoices issued from it (ISSUEDQUANTITY), each line counting at
   least nothing, so a line delivered beyond its order neither makes the quantity negative nor takes off what
   another order line still holds. */
CREATE PROCEDURE PROC_IV_RESERVED (APK INTEGER)
AS
DECLARE VARIABLE OLDQ DOUBLE PRECISION;
DECLARE VARIABLE NEWQ DOUBLE PRECISION;
BEGIN
  IF (APK IS NULL) THEN EXIT;
  SELECT COALESCE(SUM(MAXVALUE(COALESCE(D.QUANTITY, 0) * FUNC_LMFACTOR(D.UNITKEY) - COALESCE(D.ISSUEDQUANTITY, 0), 0)), 0)
  FROM I_QUOTEDET D JOIN I_QUOTEMAS M ON M.QUOTEKEY = D.QUOTEKEY
  WHERE D.PRODKEY = :APK AND M.TRAN_CODE = 31 AND M.TRAN_STATUS IS DISTINCT FROM 'C'
  PLAN JOIN (D INDEX (I_QUOTEDET_IDX1), M INDEX (I_QUOTEMASPRIMARYKEY))
  INTO :NEWQ;
  SELECT RESERVED_QTY FROM I_PRODUCT WHERE PRODKEY = :APK INTO :OLDQ;
  IF (OLDQ IS NULL OR ABS(OLDQ - NEWQ) > 0.0000005) THEN
    UPDATE I_PRODUCT SET RESERVED_QTY = :NEWQ WHERE PRODKEY = :APK;
END^

/* Issued quantity of one quotation or sales-order line (base units on active delivery orders and invoices
   that name it), the TRANSFERRED flag of its document, and the reservation of the line's product. */
CREATE PROCEDURE PROC_IV_QUOTEISSUED (AQUOTEKEY INTEGER, AQUOTESLKEY INTEGER)
AS
DECLARE VARIABLE ISSUED DOUBLE PRECISION;
DECLARE VARIABLE X DOUBLE PRECISION;
DECLARE VARIABLE OPEN_QTY DOUBLE PRECISION;
DECLARE VARIABLE PK INTEGER;
BEGIN
  IF (AQUOTEKEY IS NULL OR AQUOTEKEY <= 0) THEN EXIT;
  SELECT COALESCE(SUM(D.QUANTITY * FUNC_LMFACTOR(D.UNITKEY)), 0) FROM I_DODET D
  WHERE D.QUOTEKEY = :AQUOTEKEY AND D.QUOTESLKEY = :AQUOTESLKEY
    AND EXISTS (SELECT 1 FROM I_DOMAS M WHERE M.DOKEY = D.DOKEY AND M.TRAN_STATUS = 'A') INTO :ISSUED;
  SELECT COALESCE(SUM(D.QUANTITY * FUNC_LMFACTOR(D.UNITKEY)), 0) FROM I_INVDET D
  WHERE D.QUOTEKEY = :AQUOTEKEY AND D.QUOTESLKEY = :AQUOTESLKEY
    AND EXISTS (SELECT 1 FROM I_INVMAS M WHERE M.INVKEY = D.INVKEY AND M.TRAN_STATUS = 'A') INTO :X;
  ISSUED = ISSUED + X;
  UPDATE I_QUOTEDET SET ISSUEDQUANTITY = :ISSUED
  WHERE QUOTEKEY = :AQUOTEKEY AND SLKEY = :AQUOTESLKEY AND ISSUEDQUANTITY IS DISTINCT FROM :ISSUED;
  SELECT SUM(COALESCE(LQUANTITY, QUANTITY * FUNC_LMFACTOR(UNITKEY)) - COALESCE(ISSUEDQUANTITY, 0))
  FROM I_QUOTEDET WHERE QUOTEKEY = :AQUOTEKEY INTO :OPEN_QTY;
  UPDATE I_QUOTEMAS SET TRANSFERRED = IIF(:OPEN_QTY IS NOT NULL AND :OPEN_QTY <= 0, 'Y', 'N')
  WHERE QUOTEKEY = :AQUOTEKEY;
  FOR SELECT PRODKEY FROM I_QUOTEDET WHERE QUOTEKEY = :AQUOTEKEY AND SLKEY = :AQUOTESLKEY INTO :PK
  DO
    EXECUTE PROCEDURE PROC_IV_RESERVED(:PK);
END^

/* Returned quantity of one invoice or purchase line: the base quantity on active sales or purchase returns
   that name it. */
CREATE PROCEDURE PROC_IV_INVRETURNED (AINVKEY INTEGER, AINVSLKEY INTEGER)
AS
DECLARE VARIABLE R DOUBLE PRECISION;
BEGIN
  IF (AINVKEY IS NULL OR AINVKEY <= 0) THEN EXIT;
  SELECT COALESCE(SUM(D.QUANTITY * FUNC_LMFACTOR(D.UNITKEY)), 0) FROM I_SRDET D
  WHERE D.INVKEY = :AINVKEY AND D.INVSLKEY = :AINVSLKEY
    AND EXISTS (SELECT 1 FROM I_SRMAS M WHERE M.SRKEY = D.SRKEY AND M.TRAN_STATUS = 'A') INTO :R;
  UPDATE I_INVDET SET RETQUANTITY = :R
  WHERE INVKEY = :AINVKEY AND SLKEY = :AINVSLKEY AND RETQUANTITY IS DISTINCT FROM :R;
END^

CREATE PROCEDURE PROC_IV_PCHRETURNED (APCHKEY INTEGER, APCHSLKEY INTEGER)
AS
DECLARE VARIABLE R DOUBLE PRECISION;
BEGIN
  IF (APCHKEY IS NULL OR APCHKEY <= 0) THEN EXIT;
  SELECT COALESCE(SUM(D.QUANTITY * FUNC_LMFACTOR(D.UNITKEY)), 0) FROM I_PRDET D
  WHERE D.PCHKEY = :APCHKEY AND D.PCHSLKEY = :APCHSLKEY
    AND EXISTS (SELECT 1 FROM I_PRMAS M WHERE M.PRKEY = D.PRKEY AND M.TRAN_STATUS = 'A') INTO :R;
  UPDATE I_PCHDET SET RETQUANTITY = :R
  WHERE PCHKEY = :APCHKEY AND SLKEY = :APCHSLKEY AND RETQUANTITY IS DISTINCT FROM :R;
END^

/* The returned quantities of every source line of one sales or purchase return. */
CREATE PROCEDURE PROC_IV_SRRETURNED (ASRKEY INTEGER)
AS
DECLARE VARIABLE K INTEGER;
DECLARE VARIABLE S INTEGER;
BEGIN
  FOR SELECT DISTINCT INVKEY, INVSLKEY FROM I_SRDET WHERE SRKEY = :ASRKEY AND INVKEY + 0 > 0 INTO :K, :S
  DO
    EXECUTE PROCEDURE PROC_IV_INVRETURNED(:K, :S);
END^

CREATE PROCEDURE PROC_IV_PRRETURNED (APRKEY INTEGER)
AS
DECLARE VARIABLE K INTEGER;
DECLARE VARIABLE S INTEGER;
BEGIN
  FOR SELECT DISTINCT PCHKEY, PCHSLKEY FROM I_PRDET WHERE PRKEY = :APRKEY AND PCHKEY + 0 > 0 INTO :K, :S
  DO
    EXECUTE PROCEDURE PROC_IV_PCHRETURNED(:K, :S);
END^

/* A sales order started or stopped holding (ASIGN 1 or -1; 0: neither): the issued quantities of its lines are
   counted, since deliveries and invoices may have been written before the order's rows, and with them the
   reservations of the lines' products. */
CREATE PROCEDURE PROC_IV_SOHOLD (AQUOTEKEY INTEGER, ASIGN SMALLINT)
AS
DECLARE VARIABLE S INTEGER;
BEGIN
  FOR SELECT SLKEY FROM I_QUOTEDET WHERE QUOTEKEY = :AQUOTEKEY INTO :S
  DO
    EXECUTE PROCEDURE PROC_IV_QUOTEISSUED(:AQUOTEKEY, :S);
END^

/* The lines of a delivery order (ADOC 'D') or invoice ('I') against sales-order lines release them (ASIGN
   -1) or give them back (1) as the document starts or stops counting, and the issued quantities of those
   lines are counted again (ASIGN 0: only counted). Lines written before their header found no document and
   did neither: its arrival does it for them, so the order of the rows changes nothing. */
CREATE PROCEDURE PROC_IV_ISSUEDOC (ADOC VARCHAR(1), AKEY INTEGER, ASIGN SMALLINT)
AS
DECLARE VARIABLE QK INTEGER;
DECLARE VARIABLE QS INTEGER;
DECLARE VARIABLE PK INTEGER;
DECLARE VARIABLE BQ DOUBLE PRECISION;
BEGIN
  FOR SELECT QUOTEKEY, QUOTESLKEY, PRODKEY, QUANTITY * FUNC_LMFACTOR(UNITKEY) FROM I_DODET
      WHERE :ADOC = 'D' AND DOKEY = :AKEY AND QUOTEKEY + 0 > 0
      UNION ALL
      SELECT QUOTEKEY, QUOTESLKEY, PRODKEY, QUANTITY * FUNC_LMFACTOR(UNITKEY) FROM I_INVDET
      WHERE :ADOC = 'I' AND INVKEY = :AKEY AND QUOTEKEY + 0 > 0
      INTO :QK, :QS, :PK, :BQ
  DO
    EXECUTE PROCEDURE PROC_IV_QUOTEISSUED(:QK, :QS);
END^

/* What a product has on order: over the purchase orders that are not cancelled, what each order holds of the
   product in base units less what the goods-received vouchers and purchases that are not cancelled and name
   that order took of it, each order counting at least nothing, so goods received beyond one order neither
   make the quantity negative nor take off what another order still expects. */
CREATE PROCEDURE PROC_IV_ONORDER (APK INTEGER)
AS
DECLARE VARIABLE OLDQ DOUBLE PRECISION;
DECLARE VARIABLE NEWQ DOUBLE PRECISION;
BEGIN
  SELECT COALESCE(SUM(MAXVALUE(O.Q - COALESCE(
           (SELECT SUM(COALESCE(G.QUANTITY, 0) * FUNC_LMFACTOR(G.UNITKEY)) FROM I_GRVDET G
            JOIN I_GRVMAS GM ON GM.GRVKEY = G.GRVKEY
            WHERE G.PRODKEY = :APK AND G.POKEY = O.POKEY AND GM.TRAN_STATUS IS DISTINCT FROM 'C'
            PLAN JOIN (G INDEX (I_GRVDET_IDX1), GM INDEX (I_GRVMASPRIMARYKEY))), 0) - COALESCE(
           (SELECT SUM(COALESCE(P.QUANTITY, 0) * FUNC_LMFACTOR(P.UNITKEY)) FROM I_PCHDET P
            JOIN I_PCHMAS PM ON PM.PCHKEY = P.PCHKEY
            WHERE P.PRODKEY = :APK AND P.POKEY = O.POKEY AND PM.TRAN_STATUS IS DISTINCT FROM 'C'
            PLAN JOIN (P INDEX (I_PCHDET_IDX1), PM INDEX (I_PCHMASPRIMARYKEY))), 0), 0)), 0)
  FROM (SELECT D.POKEY, SUM(COALESCE(D.QUANTITY, 0) * FUNC_LMFACTOR(D.UNITKEY)) Q
        FROM I_PODET D JOIN I_POMAS M ON M.POKEY = D.POKEY
        WHERE D.PRODKEY = :APK AND M.TRAN_STATUS IS DISTINCT FROM 'C' GROUP BY D.POKEY
        PLAN SORT (JOIN (D INDEX (I_PODET_IDX1), M INDEX (I_POMASPRIMARYKEY)))) O
  INTO :NEWQ;
  SELECT ONORDER_QTY FROM I_PRODUCT WHERE PRODKEY = :APK INTO :OLDQ;
  IF (OLDQ IS NULL OR ABS(OLDQ - NEWQ) > 0.0000005) THEN
    UPDATE I_PRODUCT SET ONORDER_QTY = :NEWQ WHERE PRODKEY = :APK;
END^

/* On-order quantities. A purchase order (ADOC 'O') expects its lines; goods received ('G') and purchases
   ('P') take their lines that name an order off. A document's lines count while it is active, so as it starts
   (ASIGN 1) or stops (-1) counting (written, cancelled, made active again) the products of its lines are
   counted again. Lines written before their header found no document and moved nothing: the header's arrival
   counts them. */
CREATE PROCEDURE PROC_IV_ORDERDOC (ADOC VARCHAR(1), AKEY INTEGER, ASIGN SMALLINT)
AS
DECLARE VARIABLE PK INTEGER;
BEGIN
  IF (ASIGN = 0) THEN EXIT;
  FOR SELECT PRODKEY FROM I_PODET WHERE :ADOC = 'O' AND POKEY = :AKEY AND PRODKEY IS NOT NULL
      UNION
      SELECT PRODKEY FROM I_GRVDET WHERE :ADOC = 'G' AND GRVKEY = :AKEY AND POKEY > 0 AND PRODKEY IS NOT NULL
      UNION
      SELECT PRODKEY FROM I_PCHDET WHERE :ADOC = 'P' AND PCHKEY = :AKEY AND POKEY > 0 AND PRODKEY IS NOT NULL
      INTO :PK
  DO
    EXECUTE PROCEDURE PROC_IV_ONORDER(:PK);
END^

/* A line of a purchase order, goods-received voucher or purchase (ADOC as above) of document AKEY was
   written (OP null: inserted; NP null: deleted): unless it stayed as it was, the products of its old and new
   version are counted again, while the document is active. */
CREATE PROCEDURE PROC_IV_ORDERLINE (ADOC VARCHAR(1), AKEY INTEGER, OPO INTEGER, OP INTEGER,
    OQTY DOUBLE PRECISION, OU INTEGER, NPO INTEGER, NP INTEGER, NQTY DOUBLE PRECISION, NU INTEGER)
AS
BEGIN
  IF (OPO IS NOT DISTINCT FROM NPO AND OP IS NOT DISTINCT FROM NP AND OQTY IS NOT DISTINCT FROM NQTY
      AND OU IS NOT DISTINCT FROM NU) THEN EXIT;
  IF (NOT FUNC_IV_DOCACTIVE(ADOC, AKEY)) THEN EXIT;
  IF (OP IS NOT NULL AND (ADOC = 'O' OR OPO > 0)) THEN
    EXECUTE PROCEDURE PROC_IV_ONORDER(:OP);
  IF (NP IS NOT NULL AND (ADOC = 'O' OR NPO > 0)) THEN
    EXECUTE PROCEDURE PROC_IV_ONORDER(:NP);
END^

/* ---- Voucher headers of the document masters ---- */

/* Voucher headers of invoices and their kin, purchases, purchase returns and sales returns, written from the
   master row as it now stands; OFY/OCODE/ONO find the header the row had before the change. */
CREATE PROCEDURE PROC_IV_INVHEAD (OFY INTEGER, OCODE INTEGER, ONO INTEGER, AINVKEY INTEGER)
AS
DECLARE VARIABLE PMTYPE SMALLINT;
DECLARE VARIABLE PMAC VARCHAR(8);
DECLARE VARIABLE P DOUBLE PRECISION;
DECLARE VARIABLE R DOUBLE PRECISION;
DECLARE VARIABLE A DOUBLE PRECISION;
DECLARE VARIABLE CAC VARCHAR(8);
BEGIN
  FOR SELECT * FROM I_INVMAS WHERE INVKEY = :AINVKEY AS CURSOR M DO
  BEGIN
    SELECT PM.PM_TYPE, PM.PM_AC_CODE, T.TAX_PERC FROM PAYMENT_METHOD PM LEFT JOIN TAX T ON T.TAX_CODE = PM.TAX_CODE
    WHERE PM.PM_ID = M.PM_ID INTO :PMTYPE, :PMAC, :P;
    IF (M.TRAN_CODE IN (7, 20, 24)) THEN
      EXECUTE PROCEDURE PROC_IV_WRITEHEAD(:OFY, :OCODE, :ONO, M.FIN_YR_CODE, M.TRAN_CODE, M.INVNO, M.INVDATE,
        M.DUEDATE, '0', M.LPONO, M.REFNO, NULL, NULL, M.NARRATION, M.CURRENCY_CODE, M.CONV_RATE, 'D', 0, 0, 0,
        0, 0, M.TRAN_STATUS, NULL, M.SALESMAN_CODE, M.USERID, M.VERIFIED, M.TAX_INCLUSIVE, M.TAX_AMOUNT,
        M.RECEIVED_AMOUNT, :PMAC, M.CRDAYS, M.BRANCH_CODE);
    ELSE
    BEGIN
      SELECT FIRST 1 CAC_CODE FROM I_SETTINGS INTO :CAC;
      R = COALESCE(M.RECEIVED_AMOUNT, 0);
      A = COALESCE(M.AMOUNT, 0) + COALESCE(M.CHARGEAMOUNT, 0)
          + IIF(M.TAX_INCLUSIVE = 'Y', 0, COALESCE(M.TAX_AMOUNT, 0))
          - IIF(PMTYPE = 1, R - R / (1 + COALESCE(P, 0) / 100), R);
      A = ROUND(A, FUNC_CURDECIMALS(M.CURRENCY_CODE));
      EXECUTE PROCEDURE PROC_IV_WRITEHEAD(:OFY, :OCODE, :ONO, M.FIN_YR_CODE, M.TRAN_CODE, M.INVNO, M.INVDATE,
        M.DUEDATE, IIF(M.CREDIT = 'Y', M.AC_CODE, :CAC), M.LPONO, M.REFNO, NULL, NULL, M.NARRATION,
        M.CURRENCY_CODE, M.CONV_RATE, 'D', :A * COALESCE(M.CONV_RATE, 1), :A, M.DISC_PER,
        COALESCE(M.DISC_AMOUNT, 0) * COALESCE(M.CONV_RATE, 1), M.DISC_AMOUNT, M.TRAN_STATUS, M.TERMSKEY,
        M.SALESMAN_CODE, M.USERID, M.VERIFIED, M.TAX_INCLUSIVE, M.TAX_AMOUNT, M.RECEIVED_AMOUNT, :PMAC,
        M.CRDAYS, M.BRANCH_CODE);
    END
  END
END^

CREATE PROCEDURE PROC_IV_PCHHEAD (OFY INTEGER, ONO INTEGER, APCHKEY INTEGER)
AS
DECLARE VARIABLE CAC VARCHAR(8);
BEGIN
  FOR SELECT * FROM I_PCHMAS WHERE PCHKEY = :APCHKEY AS CURSOR M DO
  BEGIN
    SELECT FIRST 1 CAC_CODE FROM I_SETTINGS INTO :CAC;
    EXECUTE PROCEDURE PROC_IV_WRITEHEAD(:OFY, 2, :ONO, M.FIN_YR_CODE, 2, M.PCHNO, M.PCHDATE, M.DUEDATE,
      IIF(M.CREDIT = 'Y', M.AC_CODE, :CAC), M.INVNO, M.REFNO, M.INVDATE, M.INVDATE, M.NARRATION,
      M.CURRENCY_CODE, M.CONV_RATE, 'C', COALESCE(M.ACCAMOUNT, 0) * COALESCE(M.CONV_RATE, 1), M.ACCAMOUNT, 0, 0,
      0, M.TRAN_STATUS, NULL, NULL, M.USER_ID, M.VERIFIED, M.TAX_INCLUSIVE, M.TAX_AMOUNT, 0, NULL, M.CRDAYS,
      M.BRANCH_CODE);
  END
END^

CREATE PROCEDURE PROC_IV_PRHEAD (OFY INTEGER, ONO INTEGER, APRKEY INTEGER)
AS
DECLARE VARIABLE CAC VARCHAR(8);
DECLARE VARIABLE A DOUBLE PRECISION;
DECLARE VARIABLE RATE DOUBLE PRECISION;
BEGIN
  FOR SELECT * FROM I_PRMAS WHERE PRKEY = :APRKEY AS CURSOR M DO
  BEGIN
    SELECT FIRST 1 CAC_CODE FROM I_SETTINGS INTO :CAC;
    RATE = COALESCE(M.CONV_RATE, 1);
    A = COALESCE(M.AMOUNT, 0) + IIF(M.TAX_INCLUSIVE = 'Y', 0, COALESCE(M.TAX_AMOUNT, 0));
    EXECUTE PROCEDURE PROC_IV_WRITEHEAD(:OFY, 10, :ONO, M.FIN_YR_CODE, 10, M.PRNO, M.PRDATE, M.DUEDATE,
      IIF(M.CREDIT = 'Y', M.AC_CODE, :CAC), M.REFNO, M.REFNO, NULL, NULL, M.NARRATION, M.CURRENCY_CODE,
      M.CONV_RATE, 'D', :A * :RATE, :A, M.DISC_PER, COALESCE(M.DISC_AMOUNT, 0) * :RATE, M.DISC_AMOUNT,
      M.TRAN_STATUS, NULL, NULL, M.USER_ID, M.VERIFIED, M.TAX_INCLUSIVE, M.TAX_AMOUNT, 0, NULL, M.CRDAYS, NULL);
  END
END^

CREATE PROCEDURE PROC_IV_SRHEAD (OFY INTEGER, ONO INTEGER, ASRKEY INTEGER)
AS
DECLARE VARIABLE A DOUBLE PRECISION;
DECLARE VARIABLE RATE DOUBLE PRECISION;
BEGIN
  FOR SELECT * FROM I_SRMAS WHERE SRKEY = :ASRKEY AS CURSOR M DO
  BEGIN
    RATE = COALESCE(M.CONV_RATE, 1);
    A = ROUND(COALESCE(M.AMOUNT, 0) + COALESCE(M.CHARGEAMOUNT, 0)
              + IIF(M.TAX_INCLUSIVE = 'Y', 0, COALESCE(M.TAX_AMOUNT, 0)), FUNC_CURDECIMALS(M.CURRENCY_CODE));
    EXECUTE PROCEDURE PROC_IV_WRITEHEAD(:OFY, 11, :ONO, M.FIN_YR_CODE, 11, M.SRNO, M.SRDATE, NULL, M.AC_CODE,
      M.REFNO, M.REFNO, NULL, NULL, M.NARRATION, M.CURRENCY_CODE, M.CONV_RATE, 'C', :A * :RATE, :A,
      M.DISC_PER, COALESCE(M.DISC_AMOUNT, 0) * :RATE, M.DISC_AMOUNT, M.TRAN_STATUS, NULL, M.SALESMAN_CODE,
      M.USER_ID, M.VERIFIED, M.TAX_INCLUSIVE, M.TAX_AMOUNT, 0, NULL, NULL, M.BRANCH_CODE);
  END
END^

/* Voucher header of a stock adjustment: the adjustment account "0", no amount, the base currency. */
CREATE PROCEDURE PROC_IV_ADJHEAD (AADJKEY INTEGER)
AS
DECLARE VARIABLE BC VARCHAR(4);
BEGIN
  FOR SELECT * FROM I_ADJMAS WHERE ADJKEY = :AADJKEY AS CURSOR M DO
  BEGIN
    SELECT FIRST 1 BC_CODE FROM COMPANY INTO :BC;
    EXECUTE PROCEDURE PROC_IV_WRITEHEAD(M.FIN_YR_CODE, 41, M.ADJNO, M.FIN_YR_CODE, 41, M.ADJNO, M.ADJDATE,
      NULL, '0', NULL, NULL, NULL, NULL, M.NARRATION, :BC, 1, 'C', 0, 0, 0, 0, 0, M.TRAN_STATUS, NULL, NULL,
      M.USER_ID, M.VERIFIED, NULL, NULL, NULL, NULL, 0, NULL);
  END
END^

/* A delivery-order (ADOC 'D') or invoice ('I') line of document AKEY against a quotation or sales-order line
   was written (OQK null: inserted; NQK null: deleted). Unless its product, source line, quantity and unit
   stayed as they were, the old version gives back what it released and the new one releases its base
   quantity while the document is active, and the issued quantities of both source lines are counted again. */
CREATE PROCEDURE PROC_IV_ISSUELINE (ADOC VARCHAR(1), AKEY INTEGER, OQK INTEGER, OQS INTEGER, OP INTEGER,
    OQTY DOUBLE PRECISION, OU INTEGER, NQK INTEGER, NQS INTEGER, NP INTEGER, NQTY DOUBLE PRECISION, NU INTEGER)
AS
BEGIN
  IF (OQK IS NOT DISTINCT FROM NQK AND OQS IS NOT DISTINCT FROM NQS AND OP IS NOT DISTINCT FROM NP
      AND OQTY IS NOT DISTINCT FROM NQTY AND OU IS NOT DISTINCT FROM NU) THEN EXIT;
  EXECUTE PROCEDURE PROC_IV_QUOTEISSUED(:OQK, :OQS);
  IF (NQK IS DISTINCT FROM OQK OR NQS IS DISTINCT FROM OQS) THEN
    EXECUTE PROCEDURE PROC_IV_QUOTEISSUED(:NQK, :NQS);
END^

CREATE TRIGGER TRIG_INVMAS_INSERT FOR I_INVMAS ACTIVE AFTER INSERT POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_INVHEAD(NEW.FIN_YR_CODE, NEW.TRAN_CODE, NEW.INVNO, NEW.INVKEY);
  EXECUTE PROCEDURE PROC_IV_ISSUEDOC('I', NEW.INVKEY, IIF(NEW.TRAN_STATUS IS DISTINCT FROM 'C', -1, 0));
END^

CREATE TRIGGER TRIG_INVMAS_UPDATE FOR I_INVMAS ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_INVHEAD(OLD.FIN_YR_CODE, OLD.TRAN_CODE, OLD.INVNO, NEW.INVKEY);

  /* Cancelling gives back to the sales orders what the invoice's lines released; making it active again
     releases it again. An update that leaves the status as it was changes nothing. */
  IF ((OLD.TRAN_STATUS = 'C') IS DISTINCT FROM (NEW.TRAN_STATUS = 'C')) THEN
    EXECUTE PROCEDURE PROC_IV_ISSUEDOC('I', NEW.INVKEY, IIF(NEW.TRAN_STATUS = 'C', 1, -1));
END^

CREATE TRIGGER TRIG_INVMAS_DELETE FOR I_INVMAS ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  DELETE FROM I_INVDET WHERE INVKEY = OLD.INVKEY;
  DELETE FROM I_INVACC WHERE INVKEY = OLD.INVKEY;
  DELETE FROM I_INVPOS WHERE INVKEY = OLD.INVKEY;
  EXECUTE PROCEDURE PROC_UPDATESTOCK(OLD.TRAN_CODE, OLD.INVKEY, 0);
  EXECUTE PROCEDURE PROC_IV_DELETEHEAD(OLD.FIN_YR_CODE, OLD.TRAN_CODE, OLD.INVNO);
END^

CREATE TRIGGER TRIG_PCHMAS_INSERT FOR I_PCHMAS ACTIVE AFTER INSERT POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_PCHHEAD(NEW.FIN_YR_CODE, NEW.PCHNO, NEW.PCHKEY);
  IF (NEW.TRAN_STATUS IS DISTINCT FROM 'C') THEN
    EXECUTE PROCEDURE PROC_IV_ORDERDOC('P', NEW.PCHKEY, 1);
END^

CREATE TRIGGER TRIG_PCHMAS_UPDATE FOR I_PCHMAS ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_PCHHEAD(OLD.FIN_YR_CODE, OLD.PCHNO, NEW.PCHKEY);
  /* A cancelled purchase no longer takes its lines off the purchase orders' on-order quantity. */
  IF ((OLD.TRAN_STATUS = 'C') IS DISTINCT FROM (NEW.TRAN_STATUS = 'C')) THEN
    EXECUTE PROCEDURE PROC_IV_ORDERDOC('P', NEW.PCHKEY, IIF(NEW.TRAN_STATUS = 'C', -1, 1));
END^

CREATE TRIGGER TRIG_PCHMAS_DELETE FOR I_PCHMAS ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  DELETE FROM I_PCHDET WHERE PCHKEY = OLD.PCHKEY;
  DELETE FROM I_PCHAMT WHERE PCHKEY = OLD.PCHKEY;
  EXECUTE PROCEDURE PROC_UPDATESTOCK(2, OLD.PCHKEY, 0);
  EXECUTE PROCEDURE PROC_IV_DELETEHEAD(OLD.FIN_YR_CODE, 2, OLD.PCHNO);
END^

CREATE TRIGGER TRIG_PRMAS_INSERT FOR I_PRMAS ACTIVE AFTER INSERT POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_PRHEAD(NEW.FIN_YR_CODE, NEW.PRNO, NEW.PRKEY);
  EXECUTE PROCEDURE PROC_IV_PRRETURNED(NEW.PRKEY);
END^

CREATE TRIGGER TRIG_PRMAS_UPDATE FOR I_PRMAS ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_PRHEAD(OLD.FIN_YR_CODE, OLD.PRNO, NEW.PRKEY);
  IF ((OLD.TRAN_STATUS = 'A') IS DISTINCT FROM (NEW.TRAN_STATUS = 'A')) THEN
    EXECUTE PROCEDURE PROC_IV_PRRETURNED(NEW.PRKEY);
END^

CREATE TRIGGER TRIG_PRMAS_DELETE FOR I_PRMAS ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  DELETE FROM I_PRDET WHERE PRKEY = OLD.PRKEY;
  DELETE FROM I_PRAMT WHERE PRKEY = OLD.PRKEY;
  EXECUTE PROCEDURE PROC_UPDATESTOCK(10, OLD.PRKEY, 0);
  EXECUTE PROCEDURE PROC_IV_DELETEHEAD(OLD.FIN_YR_CODE, 10, OLD.PRNO);
END^

CREATE TRIGGER TRIG_SRMAS_INSERT FOR I_SRMAS ACTIVE AFTER INSERT POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_SRHEAD(NEW.FIN_YR_CODE, NEW.SRNO, NEW.SRKEY);
  EXECUTE PROCEDURE PROC_IV_SRRETURNED(NEW.SRKEY);
END^

CREATE TRIGGER TRIG_SRMAS_UPDATE FOR I_SRMAS ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_SRHEAD(OLD.FIN_YR_CODE, OLD.SRNO, NEW.SRKEY);
  IF ((OLD.TRAN_STATUS = 'A') IS DISTINCT FROM (NEW.TRAN_STATUS = 'A')) THEN
    EXECUTE PROCEDURE PROC_IV_SRRETURNED(NEW.SRKEY);
END^

CREATE TRIGGER TRIG_SRMAS_DELETE FOR I_SRMAS ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  DELETE FROM I_SRDET WHERE SRKEY = OLD.SRKEY;
  DELETE FROM I_SRACC WHERE SRKEY = OLD.SRKEY;
  EXECUTE PROCEDURE PROC_UPDATESTOCK(11, OLD.SRKEY, 0);
  EXECUTE PROCEDURE PROC_IV_DELETEHEAD(OLD.FIN_YR_CODE, 11, OLD.SRNO);
END^

/* Voucher header of a touch point-of-sale sale, written from the master row as it now stands (OFY/ONO: the
   header the row had before the change). Converted to the base currency like every other header, so that a
   sale in another currency balances against its converted lines (at a rate of 1 nothing changes). */
CREATE PROCEDURE PROC_IV_POSHEAD (OFY INTEGER, ONO INTEGER, APOSKEY INTEGER)
AS
DECLARE VARIABLE A DOUBLE PRECISION;
DECLARE VARIABLE RATE DOUBLE PRECISION;
BEGIN
  FOR SELECT * FROM I_POSMAS WHERE POSKEY = :APOSKEY AS CURSOR M DO
  BEGIN
    A = COALESCE(M.AMOUNT, 0) + IIF(M.TAX_INCLUSIVE = 'Y', 0, COALESCE(M.TAX_AMOUNT, 0));
    RATE = COALESCE(NULLIF(M.CONV_RATE, 0), 1);
    EXECUTE PROCEDURE PROC_IV_WRITEHEAD(:OFY, 22, :ONO, M.FIN_YR_CODE, 22, M.POSNO, M.POSDATE, M.POSDATE,
      M.AC_CODE, '', '', NULL, NULL, '', M.CURRENCY_CODE, M.CONV_RATE, 'D', :A * :RATE, :A, M.DISC_PER,
      COALESCE(M.DISC_AMOUNT, 0) * :RATE, M.DISC_AMOUNT, M.TRAN_STATUS, NULL, NULL, M.USERID, 'Y',
      M.TAX_INCLUSIVE, M.TAX_AMOUNT, :A, '', NULL, NULL);
  END
END^

CREATE TRIGGER TRIG_POSMAS_INSERT FOR I_POSMAS ACTIVE AFTER INSERT POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_POSHEAD(NEW.FIN_YR_CODE, NEW.POSNO, NEW.POSKEY);
END^

/* An edited sale's header takes its new amounts with its status: a header left at the old total would no
   longer balance the lines its posting writes again. */
CREATE TRIGGER TRIG_POSMAS_UPDATE FOR I_POSMAS ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_POSHEAD(OLD.FIN_YR_CODE, OLD.POSNO, NEW.POSKEY);
END^

CREATE TRIGGER TRIG_POSMAS_DELETE FOR I_POSMAS ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  DELETE FROM I_POSDET WHERE POSKEY = OLD.POSKEY;
  EXECUTE PROCEDURE PROC_UPDATESTOCK(22, OLD.POSKEY, 0);
  EXECUTE PROCEDURE PROC_IV_DELETEHEAD(OLD.FIN_YR_CODE, 22, OLD.POSNO);
END^

CREATE TRIGGER TRIG_ADJMAS_INSERT FOR I_ADJMAS ACTIVE AFTER INSERT POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_ADJHEAD(NEW.ADJKEY);
END^

CREATE TRIGGER TRIG_ADJMAS_UPDATE FOR I_ADJMAS ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
  UPDATE TRANHEAD SET TRAN_DATE = CURRENT_TIMESTAMP, VOUCHER_DATE = NEW.ADJDATE, AC_CODE = '0',
    NARRATION = LEFT(NEW.NARRATION, 500), TRAN_STATUS = NEW.TRAN_STATUS, LASTUSER = LEFT(NEW.USER_ID, 10),
    VERIFIED = NEW.VERIFIED
  WHERE FIN_YR_CODE = OLD.FIN_YR_CODE AND TRAN_CODE = 41 AND VOUCHER_NO = OLD.ADJNO;
  IF (ROW_COUNT = 0) THEN EXECUTE PROCEDURE PROC_IV_ADJHEAD(NEW.ADJKEY);
END^

CREATE TRIGGER TRIG_ADJMAS_DELETE FOR I_ADJMAS ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  DELETE FROM I_ADJDET WHERE ADJKEY = OLD.ADJKEY;
  EXECUTE PROCEDURE PROC_UPDATESTOCK(41, OLD.ADJKEY, 0);
  EXECUTE PROCEDURE PROC_IV_DELETEHEAD(OLD.FIN_YR_CODE, 41, OLD.ADJNO);
END^

/* Stock-moving documents without a voucher: deleting one takes its stock rows with it. */
CREATE TRIGGER TRIG_DOMAS_DELETE FOR I_DOMAS ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  DELETE FROM I_DODET WHERE DOKEY = OLD.DOKEY;
  DELETE FROM I_DOACC WHERE DOKEY = OLD.DOKEY;
  EXECUTE PROCEDURE PROC_UPDATESTOCK(OLD.TRAN_CODE, OLD.DOKEY, 0);
  DELETE FROM I_TRANSPROD WHERE TRAN_CODE = OLD.TRAN_CODE AND TRAN_NO = OLD.DOKEY;
END^

CREATE TRIGGER TRIG_DORETMAS_DELETE FOR I_DORETMAS ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  DELETE FROM I_DORETDET WHERE DORETKEY = OLD.DORETKEY;
  EXECUTE PROCEDURE PROC_UPDATESTOCK(33, OLD.DORETKEY, 0);
END^

CREATE TRIGGER TRIG_GRVMAS_DELETE FOR I_GRVMAS ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  DELETE FROM I_GRVDET WHERE GRVKEY = OLD.GRVKEY;
  EXECUTE PROCEDURE PROC_UPDATESTOCK(36, OLD.GRVKEY, 0);
  DELETE FROM I_TRANSPROD WHERE TRAN_CODE = 36 AND TRAN_NO = OLD.GRVKEY;
END^

CREATE TRIGGER TRIG_GRVRETMAS_DELETE FOR I_GRVRETMAS ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  DELETE FROM I_GRVRETDET WHERE GRVRETKEY = OLD.GRVRETKEY;
  EXECUTE PROCEDURE PROC_UPDATESTOCK(37, OLD.GRVRETKEY, 0);
END^

CREATE TRIGGER TRIG_TRMAS_DELETE FOR I_TRMAS ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  DELETE FROM I_TRDET WHERE TRKEY = OLD.TRKEY;
  EXECUTE PROCEDURE PROC_UPDATESTOCK(40, OLD.TRKEY, 0);
END^

CREATE TRIGGER TRIG_QUOTEMAS FOR I_QUOTEMAS ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  DELETE FROM I_QUOTEDET WHERE QUOTEKEY = OLD.QUOTEKEY;
  DELETE FROM I_QUOTEACC WHERE QUOTEKEY = OLD.QUOTEKEY;
END^

/* ---- Stock columns follow the ledger ---- */

CREATE TRIGGER TRIG_TRANSPROD_STOCK FOR I_TRANSPROD ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (INSERTING) THEN
    EXECUTE PROCEDURE PROC_IV_STOCKDELTA(NEW.PRODKEY, NEW.LOCKEY, COALESCE(NEW.QUANTITY, 0), NEW.VOUCHER_DATE);
  ELSE IF (DELETING) THEN
    EXECUTE PROCEDURE PROC_IV_STOCKDELTA(OLD.PRODKEY, OLD.LOCKEY, -COALESCE(OLD.QUANTITY, 0), OLD.VOUCHER_DATE);
  ELSE IF (OLD.PRODKEY <> NEW.PRODKEY OR OLD.LOCKEY <> NEW.LOCKEY) THEN
  BEGIN
    EXECUTE PROCEDURE PROC_IV_STOCKDELTA(OLD.PRODKEY, OLD.LOCKEY, -COALESCE(OLD.QUANTITY, 0), OLD.VOUCHER_DATE);
    EXECUTE PROCEDURE PROC_IV_STOCKDELTA(NEW.PRODKEY, NEW.LOCKEY, COALESCE(NEW.QUANTITY, 0), NEW.VOUCHER_DATE);
  END
  ELSE IF (OLD.QUANTITY IS DISTINCT FROM NEW.QUANTITY OR OLD.VOUCHER_DATE IS DISTINCT FROM NEW.VOUCHER_DATE) THEN
    EXECUTE PROCEDURE PROC_IV_STOCKDELTA(NEW.PRODKEY, NEW.LOCKEY,
      COALESCE(NEW.QUANTITY, 0) - COALESCE(OLD.QUANTITY, 0),
      IIF(OLD.VOUCHER_DATE < NEW.VOUCHER_DATE, OLD.VOUCHER_DATE, NEW.VOUCHER_DATE));
END^

/* ---- Reservations, issued and on-order quantities (base units) ---- */

/* A line of a sales order that holds reserves its base quantity less what deliveries and invoices already
   issued from it (they may have been written before it); a change moves the difference, a deletion gives
   back what the line still held. */
CREATE TRIGGER TRIG_QUODET_INSERT FOR I_QUOTEDET ACTIVE AFTER INSERT POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_QUOTEISSUED(NEW.QUOTEKEY, NEW.SLKEY);
END^

CREATE TRIGGER TRIG_QUODET_UPDATE FOR I_QUOTEDET ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
  IF (OLD.PRODKEY IS NOT DISTINCT FROM NEW.PRODKEY AND OLD.QUANTITY IS NOT DISTINCT FROM NEW.QUANTITY
      AND OLD.UNITKEY IS NOT DISTINCT FROM NEW.UNITKEY AND OLD.QUOTEKEY = NEW.QUOTEKEY) THEN EXIT;
  EXECUTE PROCEDURE PROC_IV_RESERVED(OLD.PRODKEY);
  IF (NEW.PRODKEY IS DISTINCT FROM OLD.PRODKEY) THEN
    EXECUTE PROCEDURE PROC_IV_RESERVED(NEW.PRODKEY);
END^

CREATE TRIGGER TRIG_QUODET_DELETE FOR I_QUOTEDET ACTIVE AFTER DELETE POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_RESERVED(OLD.PRODKEY);
END^

/* A sales order holds, per line, its base quantity less what active deliveries and invoices issued. It
   starts holding when it is written (its lines may have come first), made active again or turned from a
   quotation into an order, and stops when it is cancelled. */
CREATE TRIGGER TRIG_QUOTEMAS_INSERT FOR I_QUOTEMAS ACTIVE AFTER INSERT POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_SOHOLD(NEW.QUOTEKEY,
    IIF(NEW.TRAN_CODE = 31 AND NEW.TRAN_STATUS IS DISTINCT FROM 'C', 1, 0));
END^

CREATE TRIGGER TRIG_QUOTEMAS_UPDATE FOR I_QUOTEMAS ACTIVE AFTER UPDATE POSITION 0
AS
DECLARE VARIABLE WAS BOOLEAN;
DECLARE VARIABLE IS_NOW BOOLEAN;
BEGIN
  WAS = OLD.TRAN_CODE = 31 AND OLD.TRAN_STATUS IS DISTINCT FROM 'C';
  IS_NOW = NEW.TRAN_CODE = 31 AND NEW.TRAN_STATUS IS DISTINCT FROM 'C';
  IF (WAS IS DISTINCT FROM IS_NOW) THEN
    EXECUTE PROCEDURE PROC_IV_SOHOLD(NEW.QUOTEKEY, IIF(IS_NOW, 1, -1));
END^

CREATE TRIGGER TRIG_DODET_UPDATE FOR I_DODET ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_ISSUELINE('D', COALESCE(NEW.DOKEY, OLD.DOKEY), OLD.QUOTEKEY, OLD.QUOTESLKEY, OLD.PRODKEY,
    OLD.QUANTITY, OLD.UNITKEY, NEW.QUOTEKEY, NEW.QUOTESLKEY, NEW.PRODKEY, NEW.QUANTITY, NEW.UNITKEY);
END^

/* Cancelling a delivery order gives back to the sales orders what its lines released. */
CREATE TRIGGER TRIG_DOMAS_UPDATE FOR I_DOMAS ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
  IF ((OLD.TRAN_STATUS = 'C') IS NOT DISTINCT FROM (NEW.TRAN_STATUS = 'C')) THEN EXIT;
  EXECUTE PROCEDURE PROC_IV_ISSUEDOC('D', NEW.DOKEY, IIF(NEW.TRAN_STATUS = 'C', 1, -1));
END^

CREATE TRIGGER TRIG_DOMAS_INSERT FOR I_DOMAS ACTIVE AFTER INSERT POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_ISSUEDOC('D', NEW.DOKEY, IIF(NEW.TRAN_STATUS IS DISTINCT FROM 'C', -1, 0));
END^

CREATE TRIGGER TRIG_INVDET_UPDATE FOR I_INVDET ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_ISSUELINE('I', COALESCE(NEW.INVKEY, OLD.INVKEY), OLD.QUOTEKEY, OLD.QUOTESLKEY, OLD.PRODKEY,
    OLD.QUANTITY, OLD.UNITKEY, NEW.QUOTEKEY, NEW.QUOTESLKEY, NEW.PRODKEY, NEW.QUANTITY, NEW.UNITKEY);
END^

/* A deleted invoice line gives its quantity back to the delivery order it came from. */
CREATE TRIGGER TRIG_INVDET_DELETE FOR I_INVDET ACTIVE AFTER DELETE POSITION 1
AS
DECLARE VARIABLE C SMALLINT;
BEGIN
  IF (OLD.DOKEY > 0) THEN
  BEGIN
    SELECT TRAN_CODE FROM I_DOMAS WHERE DOKEY = OLD.DOKEY INTO :C;
    IF (C IS NOT NULL) THEN EXECUTE PROCEDURE PROC_UPDATESTOCK(:C, OLD.DOKEY, 0);
  END
END^

/* Purchase-order lines are expected, and the lines of goods-received vouchers and purchases that name an
   order are taken off, while their document is active (PROC_IV_ORDERLINE); the headers move all their lines
   as they start or stop counting (PROC_IV_ORDERDOC), so the order of the rows changes nothing. */
CREATE TRIGGER TRIG_PODET_INSERT FOR I_PODET ACTIVE AFTER INSERT POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_ORDERLINE('O', NEW.POKEY, NULL, NULL, NULL, NULL, NEW.POKEY, NEW.PRODKEY, NEW.QUANTITY,
    NEW.UNITKEY);
END^

CREATE TRIGGER TRIG_PODET_UPDATE FOR I_PODET ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_ORDERLINE('O', NEW.POKEY, NEW.POKEY, OLD.PRODKEY, OLD.QUANTITY, OLD.UNITKEY, NEW.POKEY,
    NEW.PRODKEY, NEW.QUANTITY, NEW.UNITKEY);
END^

CREATE TRIGGER TRIG_PODET_DELETE FOR I_PODET ACTIVE AFTER DELETE POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_ORDERLINE('O', OLD.POKEY, OLD.POKEY, OLD.PRODKEY, OLD.QUANTITY, OLD.UNITKEY, NULL, NULL,
    NULL, NULL);
END^

CREATE TRIGGER TRIG_GRVDET_ONORDER FOR I_GRVDET ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_ORDERLINE('G', COALESCE(NEW.GRVKEY, OLD.GRVKEY), OLD.POKEY, OLD.PRODKEY, OLD.QUANTITY,
    OLD.UNITKEY, NEW.POKEY, NEW.PRODKEY, NEW.QUANTITY, NEW.UNITKEY);
END^

CREATE TRIGGER TRIG_GRVMAS_INSERT FOR I_GRVMAS ACTIVE AFTER INSERT POSITION 0
AS
BEGIN
  IF (NEW.TRAN_STATUS IS DISTINCT FROM 'C') THEN
    EXECUTE PROCEDURE PROC_IV_ORDERDOC('G', NEW.GRVKEY, 1);
END^

CREATE TRIGGER TRIG_GRVMAS_ONORDER FOR I_GRVMAS ACTIVE AFTER UPDATE POSITION 1
AS
BEGIN
  IF ((OLD.TRAN_STATUS = 'C') IS NOT DISTINCT FROM (NEW.TRAN_STATUS = 'C')) THEN EXIT;
  EXECUTE PROCEDURE PROC_IV_ORDERDOC('G', NEW.GRVKEY, IIF(NEW.TRAN_STATUS = 'C', -1, 1));
END^

CREATE TRIGGER TRIG_POMAS_INSERT FOR I_POMAS ACTIVE AFTER INSERT POSITION 0
AS
BEGIN
  IF (NEW.TRAN_STATUS IS DISTINCT FROM 'C') THEN
    EXECUTE PROCEDURE PROC_IV_ORDERDOC('O', NEW.POKEY, 1);
END^

/* A cancelled purchase order no longer expects its lines. */
CREATE TRIGGER TRIG_POMAS_UPDATE FOR I_POMAS ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
  IF ((OLD.TRAN_STATUS = 'C') IS NOT DISTINCT FROM (NEW.TRAN_STATUS = 'C')) THEN EXIT;
  EXECUTE PROCEDURE PROC_IV_ORDERDOC('O', NEW.POKEY, IIF(NEW.TRAN_STATUS = 'C', -1, 1));
END^

/* A deleted purchase order takes its lines with it, which gives back what they expected. */
CREATE TRIGGER TRIG_POMAS_DELETE FOR I_POMAS ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  DELETE FROM I_PODET WHERE POKEY = OLD.POKEY;
  DELETE FROM I_POACC WHERE POKEY = OLD.POKEY;
END^

CREATE TRIGGER TRIG_PCHDET_INSERT FOR I_PCHDET ACTIVE AFTER INSERT POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_ORDERLINE('P', NEW.PCHKEY, NULL, NULL, NULL, NULL, NEW.POKEY, NEW.PRODKEY, NEW.QUANTITY,
    NEW.UNITKEY);
END^

CREATE TRIGGER TRIG_PCHDET_UPDATE FOR I_PCHDET ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_ORDERLINE('P', NEW.PCHKEY, OLD.POKEY, OLD.PRODKEY, OLD.QUANTITY, OLD.UNITKEY, NEW.POKEY,
    NEW.PRODKEY, NEW.QUANTITY, NEW.UNITKEY);
END^

/* A deleted purchase line gives its order line back and hands its goods back to the goods-received voucher
   it came from. */
CREATE TRIGGER TRIG_PCHDET_DELETE FOR I_PCHDET ACTIVE AFTER DELETE POSITION 0
AS
BEGIN
  EXECUTE PROCEDURE PROC_IV_ORDERLINE('P', OLD.PCHKEY, OLD.POKEY, OLD.PRODKEY, OLD.QUANTITY, OLD.UNITKEY, NULL, NULL,
    NULL, NULL);
  IF (OLD.GRVKEY > 0) THEN
    EXECUTE PROCEDURE PROC_UPDATESTOCK(36, OLD.GRVKEY, 0);
END^

/* A sales-return line names the invoice line it returns, a purchase-return line the purchase line: their
   returned quantities follow every change of such a line. */
CREATE TRIGGER TRIG_SRDET_RETURNED FOR I_SRDET ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (UPDATING) THEN
    IF (OLD.INVKEY IS NOT DISTINCT FROM NEW.INVKEY AND OLD.INVSLKEY IS NOT DISTINCT FROM NEW.INVSLKEY
        AND OLD.QUANTITY IS NOT DISTINCT FROM NEW.QUANTITY AND OLD.UNITKEY IS NOT DISTINCT FROM NEW.UNITKEY) THEN EXIT;
  EXECUTE PROCEDURE PROC_IV_INVRETURNED(OLD.INVKEY, OLD.INVSLKEY);
  IF (NEW.INVKEY IS DISTINCT FROM OLD.INVKEY OR NEW.INVSLKEY IS DISTINCT FROM OLD.INVSLKEY) THEN
    EXECUTE PROCEDURE PROC_IV_INVRETURNED(NEW.INVKEY, NEW.INVSLKEY);
END^

CREATE TRIGGER TRIG_PRDET_RETURNED FOR I_PRDET ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (UPDATING) THEN
    IF (OLD.PCHKEY IS NOT DISTINCT FROM NEW.PCHKEY AND OLD.PCHSLKEY IS NOT DISTINCT FROM NEW.PCHSLKEY
        AND OLD.QUANTITY IS NOT DISTINCT FROM NEW.QUANTITY AND OLD.UNITKEY IS NOT DISTINCT FROM NEW.UNITKEY) THEN EXIT;
  EXECUTE PROCEDURE PROC_IV_PCHRETURNED(OLD.PCHKEY, OLD.PCHSLKEY);
  IF (NEW.PCHKEY IS DISTINCT FROM OLD.PCHKEY OR NEW.PCHSLKEY IS DISTINCT FROM OLD.PCHSLKEY) THEN
    EXECUTE PROCEDURE PROC_IV_PCHRETURNED(NEW.PCHKEY, NEW.PCHSLKEY);
END^

SET TERM ; ^

COMMIT;

/* End of stock engine */

/* ====================================================================================================
   Rebuilds of the stock engine's derived data from the documents. The triggers stay on throughout: each
   procedure is run in a transaction of its own that holds the tables it rewrites for itself (reserved for
   protected write), so no posting moves them meanwhile, and each writes a row only where its figure
   differs from what the documents give, by the same rules the postings and triggers keep it by.
   ==================================================================================================== */

SET TERM ^ ;

/* Posts the stock ledger of a range of days again from the documents: the range's rows (all but the
   openings) leave, then every active document dated in it is posted by PROC_UPDATESTOCK in the order of
   date, kind, code and key as a rebuild (type 1: each row is costed against the rows before it, later rows
   are not re-averaged), so stock, costs and the inventory postings follow from the documents alone. A
   return is posted on the date its rows carry, that of the goods received or the delivery it returns, so
   that the rows after it are costed with it as its save costed them. A range whose end comes before its
   start does nothing. */
CREATE PROCEDURE PROC_RECALCSTOCK (FROMDATE DATE, TODATE DATE)
AS
DECLARE VARIABLE NSTOCK SMALLINT;
DECLARE VARIABLE IVP SMALLINT;
DECLARE VARIABLE UPTO DATE;
DECLARE VARIABLE D DATE;
DECLARE VARIABLE K SMALLINT;
DECLARE VARIABLE C INTEGER;
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE L INTEGER;
BEGIN
  IF (FROMDATE IS NULL OR TODATE IS NULL OR TODATE < FROMDATE) THEN EXIT;
  UPTO = DATEADD(1 DAY TO TODATE);
  DELETE FROM I_TRANSPROD WHERE VOUCHER_DATE >= :FROMDATE AND VOUCHER_DATE < :UPTO AND TRAN_CODE <> 0;
  SELECT FIRST 1 NSTOCK, IV_AC_POSTING FROM I_SETTINGS INTO :NSTOCK, :IVP;
  UPDATE I_SETTINGS SET NSTOCK = 1;

  FOR SELECT DISTINCT D, K, C, N FROM (
        SELECT CAST(GRVDATE AS DATE) D, 1 K, TRAN_CODE C, PCHKEY N FROM I_PCHMAS
        WHERE TRAN_STATUS = 'A' AND GRVDATE >= :FROMDATE AND GRVDATE < :UPTO
        UNION ALL SELECT CAST(ADJDATE AS DATE), 2, TRAN_CODE, ADJKEY FROM I_ADJMAS
        WHERE TRAN_STATUS = 'A' AND ADJDATE >= :FROMDATE AND ADJDATE < :UPTO
        UNION ALL SELECT CAST(GRVDATE AS DATE), 3, TRAN_CODE, GRVKEY FROM I_GRVMAS
        WHERE TRAN_STATUS = 'A' AND GRVDATE >= :FROMDATE AND GRVDATE < :UPTO
        UNION ALL SELECT CAST(R.D AS DATE), 4, R.TRAN_CODE, R.GRVRETKEY FROM (
          SELECT M.TRAN_CODE, M.GRVRETKEY,
                 COALESCE((SELECT MIN(G.GRVDATE) FROM I_GRVRETDET L JOIN I_GRVMAS G ON G.GRVKEY = L.GRVKEY
                           WHERE L.GRVRETKEY = M.GRVRETKEY), M.GRVRETDATE) D
          FROM I_GRVRETMAS M WHERE M.TRAN_STATUS = 'A') R
        WHERE R.D >= :FROMDATE AND R.D < :UPTO
        UNION ALL SELECT CAST(PRDATE AS DATE), 5, TRAN_CODE, PRKEY FROM I_PRMAS
        WHERE TRAN_STATUS = 'A' AND PRDATE >= :FROMDATE AND PRDATE < :UPTO
        UNION ALL SELECT CAST(DODATE AS DATE), 6, TRAN_CODE, DOKEY FROM I_DOMAS
        WHERE TRAN_STATUS = 'A' AND DODATE >= :FROMDATE AND DODATE < :UPTO
        UNION ALL SELECT CAST(R.D AS DATE), 7, R.TRAN_CODE, R.DORETKEY FROM (
          SELECT M.TRAN_CODE, M.DORETKEY,
                 COALESCE((SELECT MIN(O.DODATE) FROM I_DORETDET L JOIN I_DOMAS O ON O.DOKEY = L.DOKEY
                           WHERE L.DORETKEY = M.DORETKEY), M.DORETDATE) D
          FROM I_DORETMAS M WHERE M.TRAN_STATUS = 'A') R
        WHERE R.D >= :FROMDATE AND R.D < :UPTO
        UNION ALL SELECT CAST(INVDATE AS DATE), 8, TRAN_CODE, INVKEY FROM I_INVMAS
        WHERE TRAN_STATUS = 'A' AND INVDATE >= :FROMDATE AND INVDATE < :UPTO
        UNION ALL SELECT CAST(POSDATE AS DATE), 9, TRAN_CODE, POSKEY FROM I_POSMAS
        WHERE TRAN_STATUS = 'A' AND POSDATE >= :FROMDATE AND POSDATE < :UPTO
        UNION ALL SELECT CAST(SRDATE AS DATE), 10, TRAN_CODE, SRKEY FROM I_SRMAS
        WHERE TRAN_STATUS = 'A' AND SRDATE >= :FROMDATE AND SRDATE < :UPTO
        UNION ALL SELECT CAST(TRDATE AS DATE), 11, TRAN_CODE, TRKEY FROM I_TRMAS
        WHERE TRAN_STATUS = 'A' AND TRDATE >= :FROMDATE AND TRDATE < :UPTO) X
      WHERE C IS NOT NULL
      ORDER BY 1, 2, 3, 4
      INTO :D, :K, :C, :N
  DO
    EXECUTE PROCEDURE PROC_UPDATESTOCK(:C, :N, 1);

  DELETE FROM I_TRANSPROD WHERE QUANTITY = 0 AND TRAN_CODE NOT IN (32, 36);
  UPDATE I_SETTINGS SET NSTOCK = :NSTOCK;
  /* Without postings of the inventory to the accounts, no adjustment stays in the ledger. */
  IF (IVP IS DISTINCT FROM 1) THEN
  BEGIN
    DELETE FROM TRANHEAD WHERE TRAN_CODE = 41;
    DELETE FROM TRANDET WHERE TRAN_CODE = 41;
    UPDATE TRANCTRL SET ENABLED = 0 WHERE TRAN_CODE = 41 AND ENABLED = 1;
  END
  FOR SELECT PRODKEY, LOCKEY FROM I_PRODLOC ORDER BY PRODKEY, LOCKEY INTO :P, :L
  DO
    EXECUTE PROCEDURE PROC_UPDATEPRODMASTER(:P, :L);
END^

/* Posts the cost of sales of one day's active invoices again at the costs the stock ledger gives now: each
   invoice's lines on its products' inventory and cost accounts leave its voucher and are written as the
   invoice's own posting writes them (PROC_IV_RECOSTSALE). Nothing is posted while the inventory does not
   post to the accounts, as the posting itself posts nothing then. */
CREATE PROCEDURE PROC_UPDATE_COS (VOUCHER_DATE DATE)
AS
DECLARE VARIABLE IVP SMALLINT;
DECLARE VARIABLE K INTEGER;
DECLARE VARIABLE C INTEGER;
BEGIN
  SELECT FIRST 1 IV_AC_POSTING FROM I_SETTINGS INTO :IVP;
  IF (IVP IS DISTINCT FROM 1 OR VOUCHER_DATE IS NULL) THEN EXIT;
  FOR SELECT INVKEY, TRAN_CODE FROM I_INVMAS
      WHERE TRAN_STATUS = 'A' AND TRAN_CODE IN (1, 21) AND INVDATE >= :VOUCHER_DATE
        AND INVDATE < DATEADD(1 DAY TO :VOUCHER_DATE)
      ORDER BY INVKEY
      INTO :K, :C
  DO
    EXECUTE PROCEDURE PROC_IV_RECOSTSALE(:C, :K);
END^

/* Rebuilds the opening stock from the products' opening quantities (I_PRODLOC.LPKGOSTOCK) and opening
   costs (LPKGOCOST): one opening row per product and location on the day before year 1 begins. The stock
   columns follow the rows through the stock trigger. The inventory accounts' openings stay what the
   opening entries post: a value written here without an entry would unbalance the opening figures. */
CREATE PROCEDURE PROC_INSERTOPENING
AS
DECLARE VARIABLE Y INTEGER;
DECLARE VARIABLE M INTEGER;
DECLARE VARIABLE ODATE TIMESTAMP;
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE Q DOUBLE PRECISION;
DECLARE VARIABLE PR DOUBLE PRECISION;
BEGIN
  UPDATE I_TRANSPROD SET QUANTITY = 0, PRICE = 0, AVGCOST = 0 WHERE TRAN_CODE = 0;
  SELECT START_YEAR, START_MONTH FROM FINYEAR WHERE FIN_YR_CODE = 1 INTO :Y, :M;
  IF (Y IS NULL OR M IS NULL) THEN EXIT;
  ODATE = DATEADD(-1 DAY TO CAST(LPAD(Y, 4, '0') || '-' || LPAD(M, 2, '0') || '-01' AS TIMESTAMP));
  FOR SELECT L.PRODKEY, L.LOCKEY, L.LPKGOSTOCK * FUNC_LMFACTOR(R.LUNITKEY), COALESCE(R.LPKGOCOST, 0)
      FROM I_PRODLOC L JOIN I_PRODUCT R ON R.PRODKEY = L.PRODKEY
      WHERE COALESCE(L.LPKGOSTOCK, 0) <> 0 ORDER BY L.PRODKEY, L.LOCKEY
      INTO :P, :L, :Q, :PR
  DO
    EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, 0, 0, 0, :L, :ODATE, 0, :Q, :PR, '', CURRENT_TIMESTAMP);
END^

/* The stock columns of every product and location, the cost and the last prices, read again from the
   stock ledger; a product without location rows holds what its ledger rows add up to (none: 0). */
CREATE PROCEDURE PROC_RECALC_PRODUCT
AS
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE L INTEGER;
BEGIN
  FOR SELECT PRODKEY, LOCKEY FROM I_PRODLOC ORDER BY PRODKEY, LOCKEY INTO :P, :L
  DO
    EXECUTE PROCEDURE PROC_UPDATEPRODMASTER(:P, :L);
  UPDATE I_PRODUCT R SET LPKGSTOCK = 0
  WHERE COALESCE(R.LPKGSTOCK, 0) <> 0 AND NOT EXISTS (SELECT 1 FROM I_PRODLOC L WHERE L.PRODKEY = R.PRODKEY)
    AND NOT EXISTS (SELECT 1 FROM I_TRANSPROD T WHERE T.PRODKEY = R.PRODKEY);
END^

/* On-order quantities as the order, goods-received and purchase triggers keep them (PROC_IV_ONORDER), counted
   again for every product. */
CREATE PROCEDURE PROC_RECALC_ONORDER
AS
DECLARE VARIABLE P INTEGER;
BEGIN
  FOR SELECT PRODKEY FROM I_PRODUCT INTO :P
  DO
    EXECUTE PROCEDURE PROC_IV_ONORDER(:P);
END^

/* Reserved quantities counted again from the documents: the issued quantity of every quotation and
   sales-order line first (PROC_IV_QUOTEISSUED, which counts its product's reservation), then the reservation
   of every product, as the triggers keep them (PROC_IV_RESERVED). */
CREATE PROCEDURE PROC_RECALC_RESERVED
AS
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE K INTEGER;
DECLARE VARIABLE S INTEGER;
BEGIN
  FOR SELECT QUOTEKEY, SLKEY FROM I_QUOTEDET ORDER BY QUOTEKEY, SLKEY INTO :K, :S
  DO
    EXECUTE PROCEDURE PROC_IV_QUOTEISSUED(:K, :S);
  FOR SELECT PRODKEY FROM I_PRODUCT INTO :P
  DO
    EXECUTE PROCEDURE PROC_IV_RESERVED(:P);
END^

/* Issued quantity of every quotation and sales-order line, and the transferred flag of its document, counted
   again as a delivery or invoice line's trigger counts them (PROC_IV_QUOTEISSUED). */
CREATE PROCEDURE PROC_RECALC_SO_ISSUEDQTY
AS
DECLARE VARIABLE K INTEGER;
DECLARE VARIABLE S INTEGER;
BEGIN
  FOR SELECT QUOTEKEY, SLKEY FROM I_QUOTEDET ORDER BY QUOTEKEY, SLKEY INTO :K, :S
  DO
    EXECUTE PROCEDURE PROC_IV_QUOTEISSUED(:K, :S);
END^

SET TERM ; ^

COMMIT;


/* Report procedures */
SET TERM ^ ;

/* Stock value of a period: the stock before FROMDATE and up to the end of TODATE, each quantity at the
   product's cost as it stood at the end of the day before the bound (documents stand at midnight of their
   date, so a bound day's own documents never reach the value of the stock before it), and the value of
   the period's purchases and purchase returns (null when there are none). */
CREATE OR ALTER PROCEDURE PROC_STOCKVALUE_EX (FROMDATE DATE, TODATE DATE)
RETURNS (OPSTOCK DOUBLE PRECISION, PURCHASES DOUBLE PRECISION, CLSTOCK DOUBLE PRECISION)
AS
DECLARE VARIABLE F TIMESTAMP;
DECLARE VARIABLE E TIMESTAMP;
DECLARE VARIABLE P INTEGER;
DECLARE VARIABLE Q DOUBLE PRECISION;
DECLARE VARIABLE C DOUBLE PRECISION;
BEGIN
  F = CAST(FROMDATE AS TIMESTAMP);
  E = DATEADD(1 DAY TO CAST(TODATE AS TIMESTAMP));
  OPSTOCK = 0;
  FOR SELECT PRODKEY, SUM(COALESCE(QUANTITY, 0)) FROM I_TRANSPROD WHERE VOUCHER_DATE < :F GROUP BY PRODKEY
      INTO :P, :Q
  DO BEGIN
    SELECT AVGCOST FROM PROC_GETAVGCOST(:P, DATEADD(-1 DAY TO :F), 0, 0) INTO :C;
    OPSTOCK = OPSTOCK + Q * COALESCE(C, 0);
  END
  SELECT SUM(PRICE * QUANTITY) FROM I_TRANSPROD
  WHERE TRAN_CODE IN (2, 10) AND VOUCHER_DATE >= :F AND VOUCHER_DATE < :E
  INTO :PURCHASES;
  CLSTOCK = 0;
  FOR SELECT PRODKEY, SUM(COALESCE(QUANTITY, 0)) FROM I_TRANSPROD WHERE VOUCHER_DATE < :E GROUP BY PRODKEY
      INTO :P, :Q
  DO BEGIN
    SELECT AVGCOST FROM PROC_GETAVGCOST(:P, DATEADD(-1 DAY TO :E), 0, 0) INTO :C;
    CLSTOCK = CLSTOCK + Q * COALESCE(C, 0);
  END
  SUSPEND;
END^

/* The inventory reports' views and the stock value of a category subtree. */
CREATE OR ALTER PROCEDURE PROC_IV_CATWALK (ACATKEY INTEGER, AINDENT VARCHAR(400), ADEPTH INTEGER)
RETURNS (CATKEY INTEGER, INDENT VARCHAR(400), CATDESC VARCHAR(75))
AS
BEGIN
  SUSPEND;
END^

/* The categories below ACATKEY in the order a depth-first walk reaches them, each with its parent's
   indent followed by ">>>> "; a category without a description is left out with everything below it.
   A category naming itself as parent is not its own child; a cycle ends at 60 levels. */
ALTER PROCEDURE PROC_IV_CATWALK (ACATKEY INTEGER, AINDENT VARCHAR(400), ADEPTH INTEGER)
RETURNS (CATKEY INTEGER, INDENT VARCHAR(400), CATDESC VARCHAR(75))
AS
DECLARE VARIABLE K INTEGER;
DECLARE VARIABLE D VARCHAR(75);
DECLARE VARIABLE I VARCHAR(400);
BEGIN
  IF (ADEPTH > 60) THEN EXIT;
  I = COALESCE(AINDENT, '') || '>>>> ';
  FOR SELECT CATKEY, CATDESC FROM I_CATEGORY
      WHERE PARENTID = :ACATKEY AND CATKEY <> :ACATKEY AND TRIM(COALESCE(CATDESC, '')) <> ''
      ORDER BY CATKEY
      INTO :K, :D
  DO BEGIN
    CATKEY = K;
    INDENT = I;
    CATDESC = D;
    SUSPEND;
    FOR SELECT CATKEY, INDENT, CATDESC FROM PROC_IV_CATWALK(:K, :I, :ADEPTH + 1)
        INTO :CATKEY, :INDENT, :CATDESC
    DO SUSPEND;
  END
END^

CREATE OR ALTER PROCEDURE PROC_STOCKVALUE (ASONDATE DATE, PARENTID INTEGER, ORDERBY VARCHAR(20))
RETURNS (CATKEY INTEGER, CATDESC VARCHAR(480), PRODKEY INTEGER, PRODCODE1 VARCHAR(25), PRODCODE2 VARCHAR(25),
         PRODCODE3 VARCHAR(25), PRODCODE4 VARCHAR(25), PRODDESC VARCHAR(200), LUNIT VARCHAR(15),
         MANUFDESC VARCHAR(25), AVGCOST DOUBLE PRECISION, STOCK DOUBLE PRECISION, PUNIT VARCHAR(15),
         LMFACTOR DOUBLE PRECISION, EXPIRYDATE DATE)
AS
BEGIN
  SUSPEND;
END^

/* Stock and as-at cost of every product of the category PARENTID and its subtree at the end of ASONDATE,
   category by category in walk order, products by PRODCODE3, PRODCODE2 or (any other ORDERBY) PRODCODE1.
   The path and description columns are wide enough for the deepest indent and the longest description. */
ALTER PROCEDURE PROC_STOCKVALUE (ASONDATE DATE, PARENTID INTEGER, ORDERBY VARCHAR(20))
RETURNS (CATKEY INTEGER, CATDESC VARCHAR(480), PRODKEY INTEGER, PRODCODE1 VARCHAR(25), PRODCODE2 VARCHAR(25),
         PRODCODE3 VARCHAR(25), PRODCODE4 VARCHAR(25), PRODDESC VARCHAR(200), LUNIT VARCHAR(15),
         MANUFDESC VARCHAR(25), AVGCOST DOUBLE PRECISION, STOCK DOUBLE PRECISION, PUNIT VARCHAR(15),
         LMFACTOR DOUBLE PRECISION, EXPIRYDATE DATE)
AS
DECLARE VARIABLE K INTEGER;
DECLARE VARIABLE PATH VARCHAR(480);
DECLARE VARIABLE LIMIT TIMESTAMP;
BEGIN
  LIMIT = DATEADD(1 DAY TO CAST(ASONDATE AS TIMESTAMP));
  FOR SELECT C.CATKEY, C.CATDESC FROM I_CATEGORY C WHERE C.CATKEY = :PARENTID
      UNION ALL
      SELECT W.CATKEY, W.INDENT || W.CATDESC FROM PROC_IV_CATWALK(:PARENTID, '', 1) W
      INTO :K, :PATH
  DO BEGIN
    FOR SELECT P.CATKEY, P.PRODKEY, P.PRODCODE1, P.PRODCODE2, P.PRODCODE3, P.PRODCODE4, P.PRODDESC,
               LU.UNITDESC, COALESCE(M.MANUFDESC, ''), PU.UNITDESC, PU.LMFACTOR, P.EXPIRYDATE
        FROM I_PRODUCT P
        LEFT JOIN I_UNIT LU ON LU.UNITKEY = P.LUNITKEY
        LEFT JOIN I_UNIT PU ON PU.UNITKEY = P.PUNITKEY
        LEFT JOIN I_MANUF M ON M.MANUFKEY = P.MANUFKEY
        WHERE P.CATKEY = :K
        ORDER BY CASE WHEN :ORDERBY = 'PRODCODE3' THEN P.PRODCODE3
                      WHEN :ORDERBY = 'PRODCODE2' THEN P.PRODCODE2
                      ELSE P.PRODCODE1 END
        INTO :CATKEY, :PRODKEY, :PRODCODE1, :PRODCODE2, :PRODCODE3, :PRODCODE4, :PRODDESC, :LUNIT,
             :MANUFDESC, :PUNIT, :LMFACTOR, :EXPIRYDATE
    DO BEGIN
      CATDESC = PATH;
      AVGCOST = NULL;
      SELECT AVGCOST FROM PROC_GETAVGCOST(:PRODKEY, CAST(:ASONDATE AS TIMESTAMP), 0, 0) INTO :AVGCOST;
      AVGCOST = COALESCE(AVGCOST, 0);
      STOCK = NULL;
      SELECT SUM(QUANTITY) FROM I_TRANSPROD WHERE PRODKEY = :PRODKEY AND VOUCHER_DATE < :LIMIT INTO :STOCK;
      STOCK = COALESCE(STOCK, 0);
      SUSPEND;
    END
  END
END^

SET TERM ; ^

/* Every sold or returned line of an active document in base currency: invoices, cash memos and
   point-of-sale sales of I_INVMAS, the point-of-sale documents of I_POSMAS, and sales returns, the returns
   negative in quantity, amount, cost and profit. The amount is the line's as the ledger takes it: net of
   its own and of the document's discount, without the tax its price includes (FUNC_IV_SALESNET). */
CREATE OR ALTER VIEW VI_I_PROFITSTATEMENT (
    TRAN_CODE, INVDATE, TRAN_ABBREV, INVNO, DEPTCODE, DEPTNAME, SALESMAN_CODE, SALESMAN_NAME, MANUFDESC,
    CATDESC, PRODCODE1, PRODDESC, AC_CODE, AC_NAME, AREA_NAME, LOCATION, QUANTITY, AMOUNT, COST, PROFIT,
    PROFITPERC, KEYINV, KEYSLNO)
AS
SELECT H.TRAN_CODE, H.INVDATE, TC.TRAN_ABBREV, H.INVNO, CAST(D.DEPTCODE AS VARCHAR(10)),
       CAST(DP.DEPTNAME AS VARCHAR(50)), CAST(H.SALESMAN_CODE AS VARCHAR(30)),
       CAST(SM.SALESMAN_NAME AS VARCHAR(30)), MF.MANUFDESC, C.CATDESC, P.PRODCODE1, P.PRODDESC, H.AC_CODE,
       AM.AC_NAME, AR.AREA_NAME, L.LOCDESC, D.QUANTITY,
       FUNC_IV_SALESNET(D.QUANTITY * D.PRICE - COALESCE(D.DISC_AMOUNT, 0), COALESCE(H.DISC_PER, 0),
         H.TAX_INCLUSIVE, D.TAX_CODE) * COALESCE(H.CONV_RATE, 1),
       D.QUANTITY * COALESCE(D.COST, 0) * COALESCE(U.LMFACTOR, 1),
       FUNC_IV_SALESNET(D.QUANTITY * D.PRICE - COALESCE(D.DISC_AMOUNT, 0), COALESCE(H.DISC_PER, 0),
         H.TAX_INCLUSIVE, D.TAX_CODE) * COALESCE(H.CONV_RATE, 1)
         - D.QUANTITY * COALESCE(D.COST, 0) * COALESCE(U.LMFACTOR, 1),
       CAST(0 AS DOUBLE PRECISION), 0, 0
FROM I_INVDET D
JOIN I_INVMAS H ON H.INVKEY = D.INVKEY
JOIN I_PRODUCT P ON P.PRODKEY = D.PRODKEY
JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY
LEFT JOIN TRANCTRL TC ON TC.TRAN_CODE = H.TRAN_CODE
LEFT JOIN DEPT DP ON DP.DEPTCODE = D.DEPTCODE
LEFT JOIN SALESMAN SM ON SM.SALESMAN_CODE = H.SALESMAN_CODE
LEFT JOIN I_MANUF MF ON MF.MANUFKEY = P.MANUFKEY
LEFT JOIN ACMASTER AM ON AM.AC_CODE = H.AC_CODE
LEFT JOIN PARTYMAS PM ON PM.AC_CODE = H.AC_CODE
LEFT JOIN AREA AR ON AR.AREA_CODE = PM.AREA_CODE
LEFT JOIN I_LOCATION L ON L.LOCKEY = D.LOCKEY
LEFT JOIN I_UNIT U ON U.UNITKEY = D.UNITKEY
WHERE H.TRAN_STATUS = 'A' AND H.TRAN_CODE IN (1, 7, 21, 22)
UNION ALL
SELECT H.TRAN_CODE, H.POSDATE, TC.TRAN_ABBREV, H.POSNO, CAST('' AS VARCHAR(10)), CAST(NULL AS VARCHAR(50)),
       CAST('' AS VARCHAR(30)), CAST(H.USERID AS VARCHAR(30)), MF.MANUFDESC, C.CATDESC, P.PRODCODE1,
       P.PRODDESC, H.AC_CODE, AM.AC_NAME, AR.AREA_NAME, L.LOCDESC, D.QUANTITY,
       FUNC_IV_SALESNET(D.QUANTITY * D.PRICE - COALESCE(D.DISC_AMOUNT, 0), COALESCE(H.DISC_PER, 0),
         H.TAX_INCLUSIVE, D.TAX_CODE) * COALESCE(H.CONV_RATE, 1),
       D.QUANTITY * COALESCE(D.COST, 0) * COALESCE(U.LMFACTOR, 1),
       FUNC_IV_SALESNET(D.QUANTITY * D.PRICE - COALESCE(D.DISC_AMOUNT, 0), COALESCE(H.DISC_PER, 0),
         H.TAX_INCLUSIVE, D.TAX_CODE) * COALESCE(H.CONV_RATE, 1)
         - D.QUANTITY * COALESCE(D.COST, 0) * COALESCE(U.LMFACTOR, 1),
       CAST(0 AS DOUBLE PRECISION), 0, 0
FROM I_POSDET D
JOIN I_POSMAS H ON H.POSKEY = D.POSKEY
JOIN I_PRODUCT P ON P.PRODKEY = D.PRODKEY
JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY
LEFT JOIN TRANCTRL TC ON TC.TRAN_CODE = H.TRAN_CODE
LEFT JOIN I_MANUF MF ON MF.MANUFKEY = P.MANUFKEY
LEFT JOIN ACMASTER AM ON AM.AC_CODE = H.AC_CODE
LEFT JOIN PARTYMAS PM ON PM.AC_CODE = H.AC_CODE
LEFT JOIN AREA AR ON AR.AREA_CODE = PM.AREA_CODE
LEFT JOIN I_LOCATION L ON L.LOCKEY = D.LOCKEY
LEFT JOIN I_UNIT U ON U.UNITKEY = D.UNITKEY
WHERE H.TRAN_STATUS = 'A'
UNION ALL
SELECT H.TRAN_CODE, H.SRDATE, TC.TRAN_ABBREV, H.SRNO, CAST(D.DEPTCODE AS VARCHAR(10)),
       CAST(DP.DEPTNAME AS VARCHAR(50)), CAST(H.SALESMAN_CODE AS VARCHAR(30)),
       CAST(SM.SALESMAN_NAME AS VARCHAR(30)), MF.MANUFDESC, C.CATDESC, P.PRODCODE1, P.PRODDESC, H.AC_CODE,
       AM.AC_NAME, AR.AREA_NAME, L.LOCDESC, -D.QUANTITY,
       -FUNC_IV_SALESNET(D.QUANTITY * D.PRICE - COALESCE(D.DISC_AMOUNT, 0), COALESCE(H.DISC_PER, 0),
         H.TAX_INCLUSIVE, D.TAX_CODE) * COALESCE(H.CONV_RATE, 1),
       -D.QUANTITY * COALESCE(D.COST, 0) * COALESCE(U.LMFACTOR, 1),
       -FUNC_IV_SALESNET(D.QUANTITY * D.PRICE - COALESCE(D.DISC_AMOUNT, 0), COALESCE(H.DISC_PER, 0),
         H.TAX_INCLUSIVE, D.TAX_CODE) * COALESCE(H.CONV_RATE, 1)
         + D.QUANTITY * COALESCE(D.COST, 0) * COALESCE(U.LMFACTOR, 1),
       CAST(0 AS DOUBLE PRECISION), D.INVKEY, D.INVSLKEY
FROM I_SRDET D
JOIN I_SRMAS H ON H.SRKEY = D.SRKEY
JOIN I_PRODUCT P ON P.PRODKEY = D.PRODKEY
JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY
LEFT JOIN TRANCTRL TC ON TC.TRAN_CODE = H.TRAN_CODE
LEFT JOIN DEPT DP ON DP.DEPTCODE = D.DEPTCODE
LEFT JOIN SALESMAN SM ON SM.SALESMAN_CODE = H.SALESMAN_CODE
LEFT JOIN I_MANUF MF ON MF.MANUFKEY = P.MANUFKEY
LEFT JOIN ACMASTER AM ON AM.AC_CODE = H.AC_CODE
LEFT JOIN PARTYMAS PM ON PM.AC_CODE = H.AC_CODE
LEFT JOIN AREA AR ON AR.AREA_CODE = PM.AREA_CODE
LEFT JOIN I_LOCATION L ON L.LOCKEY = D.LOCKEY
LEFT JOIN I_UNIT U ON U.UNITKEY = D.UNITKEY
WHERE H.TRAN_STATUS = 'A';

COMMIT;

/* End of report procedures */

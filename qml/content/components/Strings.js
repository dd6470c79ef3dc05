.pragma library

// Texts shown by the forms.
var titleOnClose = "Запрос завершения работы"
var queryCloseApp = "Завершить работу с приложением ?"
var information = "Информация"
var swichOff = "Выключение"
var lock = "Блокировка"
var swichUser = "Смена польз"
var reports = "Кассовые опер."
var functions = "Функции"
var findGoods = "Поиск товаров"
var addGoods = "Добав.товаров"
var addService = "Услуга/товар"
var discount = "Дисконт"
var posTerminal = "POS терминал"
var zarnTerminal = "ЗАРН оплата"
var errNoCashier = "Кассир не был аутентифицирован.\nПожалуйста, выберите кассира и войдите в систему со своим паролем."

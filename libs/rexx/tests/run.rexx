/* Loads the date and time functions and runs the REXX statements given as
   the argument; an incorrect call is shown as "SYNTAX" and its number. */
call RxFuncAdd 'ZvxLoadFuncs', 'zvxext', 'ZvxLoadFuncs'
call ZvxLoadFuncs
signal on syntax
interpret arg(1)
exit 0
syntax:
say 'SYNTAX' rc
exit 0

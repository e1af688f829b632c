/* int call_counting(void* fn, int count, const unsigned* args, int* result)
   Pushes count arguments (the last first), calls fn, stores its result and
   returns how many bytes of the arguments fn left on the stack: 0 when fn
   removed them (stdcall), 4 * count when the caller has to (cdecl). Written
   here because the compiler would re-adjust ESP around a call in C++. */
    .text
    .globl _call_counting
_call_counting:
    pushl %ebp
    movl  %esp, %ebp
    pushl %esi
    pushl %edi
    pushl %ebx
    movl  12(%ebp), %ecx
    movl  16(%ebp), %esi
    movl  %esp, %edi
1:  testl %ecx, %ecx
    jz    2f
    pushl -4(%esi,%ecx,4)
    decl  %ecx
    jmp   1b
2:  call  *8(%ebp)
    movl  20(%ebp), %edx
    movl  %eax, (%edx)
    movl  %edi, %eax
    subl  %esp, %eax
    movl  %edi, %esp
    popl  %ebx
    popl  %edi
    popl  %esi
    popl  %ebp
    ret
